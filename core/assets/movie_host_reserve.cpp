/*
 * Keeps at most one movie host waiting until a movie takes it over. The functions share a single
 * Reserve: Hold counts a holder and starts a client if none runs, LoadAhead gives it a movie, and
 * Take moves the client out to the caller. Tidy and Stop end a client that was not taken. The
 * remembered movie belongs to the waiting client, so whenever the client goes the name is cleared
 * with it.
 */
#include "core/assets/movie_host_reserve.h"

#include "core/assets/flash_host.h"
#include "core/platform/format.h"
#include "core/platform/log.h"
#include "core/platform/settings.h"
#include "host/movie/movie_host_client.h"

#include <time.h>

#include <cstdlib>
#include <string>

namespace QL50 {
namespace {

struct Reserve
{
    std::unique_ptr<host::movie::MovieHostClient> client;
    int holds = 0;
    long long unheldSince = 0;
    // The movie the waiting host has been given ahead.
    std::string aheadMovie;
};

Reserve& TheReserve()
{
    static Reserve reserve;
    return reserve;
}

// Reads the monotonic clock, so setting the wall clock neither ends an unheld host early nor keeps
// it longer.
long long NowMs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace

void TMovieHostReserve::Hold()
{
    Reserve& reserve = TheReserve();
    // Counted before the early returns: a holder for whom no host could start still owes one
    // Release.
    ++reserve.holds;
    if (reserve.client && reserve.client->IsRunning())
        return;
    reserve.client.reset();
    reserve.aheadMovie.clear();
    if (!TFlashHost::IsFlashInstalled() || std::atoi(GetSetting("dxbroken").c_str()) != 0)
        return;
    auto client = std::make_unique<host::movie::MovieHostClient>();
    std::string error;
    if (!client->Start(&error)) {
        LogLine(
            Format("TFlashHost: the movie host does not start ahead of the movie: %s", str(error.c_str())));
        return;
    }
    LogLine("TFlashHost: the movie host starts ahead of the movie");
    reserve.client = std::move(client);
}

void TMovieHostReserve::Release()
{
    Reserve& reserve = TheReserve();
    // A Release without a hold is ignored and does not restart the time that Tidy measures.
    if (reserve.holds > 0 && --reserve.holds == 0)
        reserve.unheldSince = NowMs();
}

void TMovieHostReserve::LoadAhead(const std::string& file)
{
    Reserve& reserve = TheReserve();
    if (!reserve.client || file.empty() || reserve.aheadMovie == file)
        return;
    if (!reserve.client->LoadAhead(file, ""))
        return;
    // Remembered only once the client has accepted the movie, so a refused one can be asked for
    // again.
    reserve.aheadMovie = file;
    LogLine(Format("TFlashHost: the movie host loads %s ahead of its start", str(file.c_str())));
}

std::unique_ptr<host::movie::MovieHostClient> TMovieHostReserve::Take(std::string* loadedAhead)
{
    Reserve& reserve = TheReserve();
    if (reserve.client && !reserve.client->IsRunning())
        reserve.client.reset();
    // Copied before the name is cleared below; a client found dead above gives an empty name.
    if (loadedAhead != nullptr)
        *loadedAhead = reserve.client ? reserve.aheadMovie : std::string();
    reserve.aheadMovie.clear();
    // The client is reached through a reference, so the move must be explicit. It leaves the
    // reserve empty, and the next Hold starts a new host; the hold count is untouched.
    return std::move(reserve.client);
}

void TMovieHostReserve::Tidy()
{
    Reserve& reserve = TheReserve();
    if (!reserve.client)
        return;
    if (!reserve.client->IsRunning()) {
        LogLine("TFlashHost: the movie host started ahead has gone");
        reserve.client.reset();
        reserve.aheadMovie.clear();
    } else if (reserve.holds == 0 && NowMs() - reserve.unheldSince >= kKeepUnheldMs) {
        // With the limit at 15000, a last Release at 40000 ms ends the host at the first Tidy from
        // 55000 ms on.
        LogLine("TFlashHost: no movie is near; the movie host started ahead ends");
        Stop();
    }
}

void TMovieHostReserve::Stop()
{
    Reserve& reserve = TheReserve();
    if (reserve.client)
        reserve.client->Quit(1000);
    reserve.client.reset();
    reserve.aheadMovie.clear();
}

int TMovieHostReserve::GetHolds()
{
    return TheReserve().holds;
}

bool TMovieHostReserve::IsMovieHeld()
{
    Reserve& reserve = TheReserve();
    return reserve.client && !reserve.aheadMovie.empty() && reserve.client->HasWaiting("held");
}

long TMovieHostReserve::GetHostProcess()
{
    const Reserve& reserve = TheReserve();
    return reserve.client && reserve.client->Pid() > 0 ? long(reserve.client->Pid()) : 0;
}

} // namespace QL50
