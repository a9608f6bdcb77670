#pragma once

// A movie host that tests play by hand, and the game's movie surface over it,
// counting the episodes it finishes instead of asking the game flow.
#include "game/surfaces/flash_surface.h"

#include "core/assets/flash_host.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zandor_interactive::test {

// What the fake host was asked and how its movie stands.
struct Movie
{
    bool player = true; // whether a start plays
    bool playing = false;
    std::string name;
    std::vector<std::string> starts;
    int stops = 0;
    std::map<std::string, std::string> variables;
    std::vector<std::string> writes;
    int finishes = 0;
    int prepares = 0;
    // The start ended before the movie showed (set with playing = false).
    bool failed = false;
    // What the surface is told is missing of the player.
    std::string missing;
};

class FakeHost : public QL50::TFlashHost
{
public:
    FakeHost(const QL50::str& name, Movie* movie) : TFlashHost(name), m_movie(movie)
    {
        movie->name = name.c_str();
    }
    bool Start(bool loop, bool withVars, bool inlineMode) override
    {
        m_movie->starts.push_back(std::to_string(loop) + std::to_string(withVars) +
                                  std::to_string(inlineMode));
        m_movie->playing = m_movie->player;
        return m_movie->playing;
    }
    void Stop() override
    {
        ++m_movie->stops;
        m_movie->playing = false;
    }
    void Prepare() override { ++m_movie->prepares; }
    bool IsPlaying() override { return m_movie->playing; }
    bool HasFailedToStart() const override { return m_movie->failed; }
    void SetVariable(const QL50::str& name, const QL50::str& value) override
    {
        m_movie->variables[name.c_str()] = value.c_str();
        m_movie->writes.push_back(std::string(name.c_str()) + "=" + value.c_str());
    }
    QL50::str GetVariable(const QL50::str& name) override { return m_movie->variables[name.c_str()].c_str(); }

private:
    Movie* m_movie;
};

class MovieSurface : public FlashSurface
{
public:
    MovieSurface(const QL50::str& root, Movie* movie) : FlashSurface(root), m_movie(movie) {}

protected:
    std::unique_ptr<QL50::TFlashHost> CreateHost(const QL50::str& name) override
    {
        return std::make_unique<FakeHost>(name, m_movie);
    }
    void FinishEpisode() override { ++m_movie->finishes; }
    QL50::str MissingPlayerParts() const override { return m_movie->missing.c_str(); }

private:
    Movie* m_movie;
};

} // namespace zandor_interactive::test
