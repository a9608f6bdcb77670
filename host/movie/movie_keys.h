#pragma once

// Keys as the movie host reports them (X keysyms) in the PC virtual-key
// numbering of host/window/keys.h, which the programs' input rules use.
namespace host::movie {

// 0 for a key that has no virtual key.
int VirtualKeyFromKeysym(unsigned long keysym);

} // namespace host::movie
