#pragma once

#include <string>

// Letter case in names. The engine names its files without regard to case,
// while Linux file systems tell "Saves" from "saves"; the rules that bridge the
// two live here.
namespace host::os {

// ASCII lower-casing, the one notion of letter case in file names.
std::string FoldCase(std::string text);

// Finds what `relative` names below `base` whatever letter case is asked for.
// Each segment that exists takes the spelling found on disk; where several
// names on disk differ only in case, the first in byte order wins, so every
// spelling of a name reaches the same file. From the first missing segment on,
// the spelling asked for is kept, which lets a new file or folder join an
// existing folder instead of creating a twin that differs in case.
//
// `base` is used as given and never searched; an empty base means the current
// directory, and then an absolute `relative` starts at "/". "." and ".."
// segments are kept as they are, and only "/" separates segments.
std::string ResolveCase(const std::string& base, const std::string& relative);

} // namespace host::os
