#pragma once

#include "screensaver/ui/movie_player.h"

#include <functional>
#include <memory>
#include <string>

namespace saver {

// Which player the windows get.
enum class PlayerBackend
{
    kNone, // no usable player: the fallback windows show instead
    kNull, // black views (a player is said to be there, none plays)
    kReal, // the system's movie player
};

// The store's "PlayerOverride" decides first: "absent" means none, "present"
// the null player (tests rely on it, whatever this system has); otherwise
// the real player when this system has one, else none.
PlayerBackend ChooseBackend(const std::string& playerOverride, bool realPlayerAvailable);

// Makes one player for a window; null when it cannot.
using MoviePlayerFactory = std::function<std::unique_ptr<MoviePlayer>()>;

// The factory of a backend; kNone gives a factory that makes nothing.
MoviePlayerFactory FactoryFor(PlayerBackend backend);

// The real player of this system: the movie host with Ruffle
// (ruffle_movie_player.h). None, with a log line, when its host does not
// start.
bool RealPlayerAvailable();
std::unique_ptr<MoviePlayer> MakeRealPlayer();

} // namespace saver
