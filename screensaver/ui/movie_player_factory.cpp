#include "screensaver/ui/movie_player_factory.h"

#include "screensaver/ui/null_movie_player.h"

namespace saver {

PlayerBackend ChooseBackend(const std::string& playerOverride, bool realPlayerAvailable)
{
    if (playerOverride == "absent")
        return PlayerBackend::kNone;
    if (playerOverride == "present")
        return PlayerBackend::kNull;
    return realPlayerAvailable ? PlayerBackend::kReal : PlayerBackend::kNone;
}

MoviePlayerFactory FactoryFor(PlayerBackend backend)
{
    switch (backend) {
    case PlayerBackend::kNull:
        return [] { return std::unique_ptr<MoviePlayer>(new NullMoviePlayer); };
    case PlayerBackend::kReal:
        return [] { return MakeRealPlayer(); };
    case PlayerBackend::kNone:
        break;
    }
    return [] { return std::unique_ptr<MoviePlayer>(); };
}

// ---- The real player ------------------------------------------------------
// The system's movie player is wired in here and nowhere else.

bool RealPlayerAvailable()
{
    return false;
}

std::unique_ptr<MoviePlayer> MakeRealPlayer()
{
    return nullptr;
}

} // namespace saver
