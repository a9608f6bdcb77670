/*
 * Checks on disk for the two parts the movie player needs and puts into words what is absent. The
 * queries here all rest on MissingIn, which lists the absent paths afresh at each call; an empty
 * list or text means that the player is in place.
 */
#include "host/movie/movie.h"

#include "host/movie/movie_host_client.h"
#include "host/movie/movie_protocol.h"

#include <unistd.h>

#include <vector>

namespace host::movie {

std::string MissingPlayerParts()
{
    return MissingPlayerPartsIn(PlayerDirectory());
}

namespace {

std::vector<std::string> MissingIn(const std::string& given)
{
    // An empty folder stays empty, which makes the paths relative to the working directory. "/a"
    // becomes "/a/".
    const std::string folder = given.empty() || given.back() == '/' ? given : given + "/";
    std::vector<std::string> missing;
    if (access((folder + "movie-host").c_str(), X_OK) != 0)
        missing.push_back(folder + "movie-host");
    // One script stands for the whole folder: the file is tested, but the folder is what gets
    // named.
    if (access((folder + "ruffle/ruffle.js").c_str(), R_OK) != 0)
        missing.push_back(folder + "ruffle/");
    return missing;
}

std::string Joined(const std::vector<std::string>& parts)
{
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : " and ") + part;
    return text;
}

} // namespace

std::string MissingPlayerPartsIn(const std::string& given)
{
    return Joined(MissingIn(given));
}

std::string MissingPlayerClauseIn(const std::string& folder,
                                  const std::function<std::string(const std::string&)>& shown)
{
    std::vector<std::string> missing = MissingIn(folder);
    if (missing.empty())
        return {};
    if (shown)
        for (std::string& part : missing)
            part = shown(part);
    return Joined(missing) + (missing.size() > 1 ? " are missing" : " is missing");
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
