// Every asset the game's code names by a constant is in the sample content:
// the particle scripts, pictures, fonts and window scripts it asks for by
// path, the dialog kinds' folders and the sounds it asks the sound database
// for, and the fonts the engine names.
// A name that lacks its file fails here, not in a play that happens to reach
// it. The code is read as it stands in the source tree, so a new constant is
// checked without a list to keep.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSource = VMR4_SOURCE_DIR;
const fs::path kContent = VMR4_CONTENT_DIR;

// Names of the code that no part of the sample can reach, and why: the
// sample leaves out what would ask for them.
const std::set<std::string> kUnreached = {
    // Jewel kinds the sample's boards never deal (they deal amber, blue,
    // green and red), and their special explosions.
    "particles/explosion_amethyst.lua",
    "particles/explosion_beetle.lua",
    "particles/explosion_blackpearl.lua",
    "particles/explosion_clock.lua",
    "particles/explosion_diamond.lua",
    "particles/explosion_fire.lua",
    "particles/explosion_goldcoin.lua",
    "particles/explosion_ignite.lua",
    "particles/explosion_mandarin.lua",
    "particles/explosion_moondust.lua",
    "particles/explosion_tigereye.lua",
    "particles/explosion_whitepearl.lua",
    "particles/special_ignite.lua",
    "particles/special_whitepearl.lua",
    // Torch cells and storms: no board of the sample has them.
    "particles/combustion_torch.lua",
    "particles/extinction_torch.lua",
    "particles/ignition_torch.lua",
    "particles/jewelboard_storm_effect_simple.lua",
    // The sparks of one gate of a scene the sample does not have.
    "particles/interesting_zoomin2.lua",
    // The developer's cheat overlay, which the sample does not ship.
    "gui/debug_overlay/cheats.lua",
};

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A part of the code (the game's or the engine's): its sources and
// headers, without tests and their helpers.
std::vector<fs::path> Sources(const char* folder)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(kSource / folder)) {
        const std::string name = entry.path().filename().string();
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h") ||
            name.find("_test") != std::string::npos)
            continue;
        files.push_back(entry.path());
    }
    return files;
}

std::vector<fs::path> GameSources()
{
    return Sources("game");
}

// The file's code lines: comments mention names that nothing asks for.
std::vector<std::string> CodeLines(const fs::path& file)
{
    std::vector<std::string> lines;
    std::istringstream text(ReadText(file));
    for (std::string line; std::getline(text, line);) {
        const size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos && line.compare(first, 2, "//") != 0)
            lines.push_back(line);
    }
    return lines;
}

// Whether the literal is an asset path the content must hold: a file of one
// of the kinds below, or a dialog kind's folder. Formats ("%s") are filled
// from content and are checked where that content is.
bool IsAssetPath(const std::string& literal)
{
    static const std::regex kFile(R"(^[a-z0-9_]+(/[A-Za-z0-9_.-]+)+\.(lua|png|jpg|mvec)$)");
    static const std::regex kKind(R"(^dialog/kinds/[a-z0-9_]+/$)");
    return std::regex_match(literal, kFile) || std::regex_match(literal, kKind);
}

struct Asked
{
    std::string name;
    std::string where;
};

// Every asset path the code spells out, with the file that asks; the
// literals kept are those the filter takes.
std::vector<Asked> AskedPaths(const std::vector<fs::path>& files = GameSources(),
                              bool (*keep)(const std::string&) = IsAssetPath)
{
    static const std::regex kLiteral(R"re("((?:[^"\\]|\\.)*)")re");
    std::vector<Asked> asked;
    for (const fs::path& file : files)
        for (const std::string& line : CodeLines(file))
            for (auto m = std::sregex_iterator(line.begin(), line.end(), kLiteral);
                 m != std::sregex_iterator(); ++m)
                if (keep((*m)[1]))
                    asked.push_back({(*m)[1], fs::relative(file, kSource).string()});
    return asked;
}

bool IsFontPath(const std::string& literal)
{
    static const std::regex kFont(R"(^[a-z0-9_]+(/[A-Za-z0-9_.-]+)+\.mvec$)");
    return std::regex_match(literal, kFont);
}

// Every sound the code asks the database for: the name handed to a play
// call, or held by a constant named for a sound.
std::vector<Asked> AskedSounds()
{
    static const std::regex kCall(
        R"re((PlaySoundFromDatabase|PlayActionSound|PlaySound)\(\s*"([a-z0-9_]+)")re");
    static const std::regex kConstant(R"re(\bk\w*Sound\w*\s*=\s*"([a-z0-9_]+)")re");
    std::vector<Asked> asked;
    for (const fs::path& file : GameSources())
        for (const std::string& line : CodeLines(file)) {
            const std::string where = fs::relative(file, kSource).string();
            for (auto m = std::sregex_iterator(line.begin(), line.end(), kCall); m != std::sregex_iterator();
                 ++m)
                asked.push_back({(*m)[2], where});
            for (auto m = std::sregex_iterator(line.begin(), line.end(), kConstant);
                 m != std::sregex_iterator(); ++m)
                asked.push_back({(*m)[1], where});
        }
    return asked;
}

// The sound database's names: the keys of its tables.
std::set<std::string> SoundNames()
{
    static const std::regex kKey(R"re(^\s*\[?"?([A-Za-z0-9_@]+)"?\]?\s*=\s*\{)re");
    std::set<std::string> names;
    std::istringstream text(ReadText(kContent / "scripts/common_sounds.lua"));
    std::smatch m;
    for (std::string line; std::getline(text, line);)
        if (std::regex_search(line, m, kKey))
            names.insert(m[1]);
    return names;
}

} // namespace

TEST(SampleAssets, EveryAssetPathTheCodeAsksForIsInTheContent)
{
    const std::vector<Asked> asked = AskedPaths();
    // The scan finds what it looks for: names known to be asked for.
    std::set<std::string> names;
    for (const Asked& a : asked)
        names.insert(a.name);
    for (const char* known : {"particles/message_puzzlecompleted.lua", "scripts/really_skip_minigame.lua",
                              "particles/star2.png", "dialog/kinds/score/", "fonts/bazar.mvec"})
        EXPECT_EQ(names.count(known), 1u) << known;
    std::vector<std::string> missing;
    for (const Asked& a : asked)
        if (kUnreached.count(a.name) == 0 && !fs::exists(kContent / a.name))
            missing.push_back(a.name + " (" + a.where + ")");
    EXPECT_EQ(missing, std::vector<std::string>());
}

TEST(SampleAssets, EveryFontTheEngineNamesIsInTheContent)
{
    // The engine's own fonts (the text's default and fallback): the game's
    // are checked with its other assets above.
    const std::vector<Asked> asked = AskedPaths(Sources("core"), IsFontPath);
    std::set<std::string> names;
    for (const Asked& a : asked)
        names.insert(a.name);
    EXPECT_EQ(names.count("fonts/default.mvec"), 1u);
    std::vector<std::string> missing;
    for (const Asked& a : asked)
        if (!fs::exists(kContent / a.name))
            missing.push_back(a.name + " (" + a.where + ")");
    EXPECT_EQ(missing, std::vector<std::string>());
}

TEST(SampleAssets, TheUnreachedNamesAreStillAskedForAndStillMissing)
{
    // A name the content gained, or the code no longer asks for, leaves the
    // list, so that the list never hides a name that should be checked.
    std::set<std::string> names;
    for (const Asked& a : AskedPaths())
        names.insert(a.name);
    for (const std::string& name : kUnreached) {
        EXPECT_EQ(names.count(name), 1u) << name << " is no longer asked for";
        EXPECT_FALSE(fs::exists(kContent / name)) << name << " is in the content now";
    }
}

TEST(SampleAssets, EverySoundTheCodeAsksForIsInTheSoundDatabase)
{
    const std::vector<Asked> asked = AskedSounds();
    const std::set<std::string> database = SoundNames();
    std::set<std::string> names;
    for (const Asked& a : asked)
        names.insert(a.name);
    for (const char* known : {"puzzle_done", "bp_tokens_take", "dialog_in"})
        EXPECT_EQ(names.count(known), 1u) << known;
    std::vector<std::string> missing;
    for (const Asked& a : asked)
        if (database.count(a.name) == 0)
            missing.push_back(a.name + " (" + a.where + ")");
    std::sort(missing.begin(), missing.end());
    missing.erase(std::unique(missing.begin(), missing.end()), missing.end());
    EXPECT_EQ(missing, std::vector<std::string>());
}
