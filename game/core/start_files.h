#pragma once

#include <string>
#include <vector>

namespace zandor_interactive {

// The files below the assets folder that the game cannot start without.
const std::vector<std::string>& StartFileNames();

// Those of them that the folder (with or without its trailing "/") lacks;
// every one when the folder itself is missing.
std::vector<std::string> MissingStartFiles(const std::string& assetsFolder);

// What the program says before it exits when its assets are not in place.
std::string MissingAssetsMessage(const std::string& assetsFolder);

} // namespace zandor_interactive
