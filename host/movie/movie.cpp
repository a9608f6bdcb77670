#include "host/movie/movie.h"

#include "host/movie/movie_host_client.h"
#include "host/movie/movie_protocol.h"

#include <unistd.h>

namespace host::movie {

std::string MissingPlayerParts()
{
    return MissingPlayerPartsIn(PlayerDirectory());
}

std::string MissingPlayerPartsIn(const std::string& given)
{
    const std::string folder = given.empty() || given.back() == '/' ? given : given + "/";
    std::string missing;
    if (access((folder + "movie-host").c_str(), X_OK) != 0)
        missing = folder + "movie-host";
    if (access((folder + "ruffle/ruffle.js").c_str(), R_OK) != 0)
        missing += (missing.empty() ? "" : " and ") + folder + "ruffle/";
    return missing;
}

bool IsPlayerAvailable()
{
    return MissingPlayerParts().empty();
}

int PlayerMajorVersion()
{
    return IsPlayerAvailable() ? kPlayerVersion : 0;
}

} // namespace host::movie
