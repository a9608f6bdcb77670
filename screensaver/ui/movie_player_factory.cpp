#include "screensaver/ui/movie_player_factory.h"

#include "host/movie/movie.h"
#include "host/movie/movie_host_client.h"
#include "host/x11/x11.h"
#include "screensaver/data/saver_store.h"
#include "screensaver/ui/null_movie_player.h"
#include "screensaver/ui/ruffle_movie_player.h"

#include <iostream>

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

namespace {

// Ruffle draws on a canvas unless the store's "savers" "Renderer" asks for
// WebGL: with no graphics card, as under a software OpenGL, the canvas costs
// less.
host::movie::MovieHostClient::Options HostOptions()
{
    host::movie::MovieHostClient::Options options;
    const std::string renderer = ReadStoreText(StorePath(ProcessEnvironment()), SaversKey(), "Renderer");
    if (renderer == "webgl")
        options.renderer = "webgl";
    return options;
}

// The movie host, once it says that it runs. Its player may take a minute
// and more to come up on a busy machine: the windows stay black until it
// shows the movie, however long that takes (the desktop ends the saver when
// it pleases). A host that ends or says "error" before it runs is no player.
std::unique_ptr<host::movie::MovieHostClient> StartHost(std::string* error)
{
    auto client = std::make_unique<host::movie::MovieHostClient>();
    if (!client->Start(HostOptions(), error) || !client->WaitStarting(-1, error))
        return nullptr;
    return client;
}

// The host that the check started, kept for the first player; one that no
// player took (a saver ended before it played) ends as the player's does.
struct KeptHost
{
    ~KeptHost()
    {
        if (client)
            EndMovieHost(*client);
    }
    std::unique_ptr<host::movie::MovieHostClient> client;
};

std::unique_ptr<host::movie::MovieHostClient>& CheckedHost()
{
    static KeptHost kept;
    return kept.client;
}

} // namespace

// The player is there when the movie host and Ruffle are beside the program
// and the host, once started, says that it runs. The answer is kept: the
// program asks more than once.
bool RealPlayerAvailable()
{
    static int known = -1;
    if (known >= 0)
        return known == 1;
    known = 0;
    // Without an X display no host can show a movie, and the windows say
    // why nothing shows.
    if (!host::x11::HaveDisplay())
        return false;
    const std::string missing = host::movie::MissingPlayerClauseIn(host::movie::PlayerDirectory());
    if (!missing.empty()) {
        std::cerr << "no movie player: " << missing << "\n";
        return false;
    }
    std::string error;
    CheckedHost() = StartHost(&error);
    if (!CheckedHost()) {
        std::cerr << "no movie player: " << error << "\n";
        return false;
    }
    known = 1;
    return true;
}

std::unique_ptr<MoviePlayer> MakeRealPlayer()
{
    std::unique_ptr<host::movie::MovieHostClient> client = std::move(CheckedHost());
    std::string error;
    if (!client)
        client = StartHost(&error);
    if (!client) {
        // The windows show black where no player is.
        std::cerr << "the movie player does not start: " << error << "\n";
        return nullptr;
    }
    return std::unique_ptr<MoviePlayer>(new RuffleMoviePlayer(std::move(client), &std::cerr));
}

} // namespace saver
