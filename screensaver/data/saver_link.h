#pragma once

#include <string>

#include "screensaver/data/saver_cache.h"

// The name under which XScreenSaver runs a screensaver whose own path it
// cannot take for a program. Its settings, and its choice of a screensaver
// at random, look for the first word of a command as a file: a path quoted
// for the shell is no such word, and the entry counts as not installed. A
// link whose path is all plain characters, in a folder of the program's own
// in the user's data folder, is one.
namespace saver {

// <DataRoot>/xscreensaver/<the folder name as plain characters>; "" without
// a data folder.
std::string ProgramLinkPath(const Environment& environment, const std::string& folderName);

// The folder name with every byte but letters, digits, "." and "-" written
// %XX, a space as "_" (and so "_" as %5F), and a leading "." as %2E: a file
// name that XScreenSaver and a shell read as it stands, one for each name.
std::string PlainLinkName(const std::string& folderName);

// Points the link at the program, replacing a link that stood there. The
// link's two folders are the program's own, opened as OpenOwnFolder opens
// them. False, with the problem said, when it cannot be made.
bool MakeProgramLink(const std::string& link, const std::string& program, std::string& problem);

// Removes the link when it points at the program, or at nothing any more;
// a link to another copy (which made it its own since) stays. True when no
// link of this program is left, also when there was none.
bool RemoveProgramLink(const std::string& link, const std::string& program, std::string& problem);

} // namespace saver
