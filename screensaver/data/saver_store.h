#pragma once

#include <string>
#include <vector>

#include "screensaver/data/saver_cache.h"

// The per-user store of every screensaver's settings and of the values its
// movies keep. Several screensaver processes may use it at once, so every
// routine opens it, does its one thing, commits and closes it again. A value
// that cannot be read reads as "", which means "not set".
namespace saver {

// $XDG_CONFIG_HOME/velmor6-screensaver/store.db when that variable is an
// absolute path, else ~/.config/velmor6-screensaver/store.db; "" without
// either.
std::string StorePath(const Environment& environment);

// The store's folder (the path's last folder) and its file are the
// program's own, reached without following a link; the routines below
// neither read, write nor remove through one. False, with the problem said,
// when a link or something else in the way stands there; a store not made
// yet is no problem.
bool CheckStorePath(const std::string& store, std::string& problem);

// A path of views below the store's root.
using ViewPath = std::vector<std::string>;

// One screensaver's settings ("savers" / folder name) and the values its
// movies keep (below that, "FlashVars").
ViewPath SaverKey(const std::string& folderName);
ViewPath FlashVarsKey(const std::string& folderName);
// Where the store keeps what does not belong to one screensaver.
ViewPath SaversKey();  // "savers": "PlayerOverride"
ViewPath DesktopKey(); // "desktop": "ScreensaverPath"

// Where a damaged store was moved aside since the last call (by whichever
// routine of this process opened it first, which then started a new one);
// "" when none was.
std::string TakeStoreMovedAside();

std::string ReadStoreText(const std::string& store, const ViewPath& view, const std::string& name);
// The names of the values in a view, in byte order; none when it is missing.
std::vector<std::string> StoreNames(const std::string& store, const ViewPath& view);
// Creates the store (a private folder and file) and the views as needed.
bool WriteStoreText(const std::string& store, const ViewPath& view, const std::string& name,
                    const std::string& value);
// Removes the view with everything below it; true when it is gone.
bool RemoveStoreView(const std::string& store, const ViewPath& view);

} // namespace saver
