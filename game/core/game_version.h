#pragma once

namespace zandor_interactive {

// The game's version: the engine is given it at start (its log line, the
// metrics), and the options show it.
constexpr const char* kGameVersion = "3.30";

} // namespace zandor_interactive
