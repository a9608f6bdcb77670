#pragma once

#include <iosfwd>
#include <string>

// The build mode: puts a finished screensaver together from the pieces a
// screensaver-making tool left beside the program.
namespace saver {

// The program's path without a final ".scr"; any other name as it is.
std::string ExeBaseName(const std::string& programPath);

// Builds BASE.scr from BASE.c1, .swf, .dtc, .bl1 and .bl2 and the optional
// .alt1, .alt2, .prv, .bmp or .sws and .add1, .add2, ...: the program's own
// image (without any block it carries), then .bl1, then the pieces and the
// index with their digests filled in. The result is read back before it
// replaces BASE.scr. 0 on success, 1 with a message on err otherwise.
int BuildScreensaver(const std::string& programPath, std::ostream& err);

} // namespace saver
