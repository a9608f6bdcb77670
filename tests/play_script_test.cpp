// tools/play.sh, the way a person starts the game from a clone: it is run on
// a copy of the tools with cmake, the package set-up and the game program
// standing in, and what it asked of each is read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

void WriteScript(const std::string& path, const std::string& body)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "#!/bin/sh\n" << body;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
}

class PlayScript : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/play_script_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        std::filesystem::create_directories(m_root + "/clone/tools");
        // The other build scripts come along, so that a play.sh that calls
        // on them is seen doing so.
        for (const char* script : {"play.sh", "build.sh", "test.sh"})
            std::filesystem::copy_file(std::string(TOOLS_DIR "/") + script,
                                       m_root + "/clone/tools/" + script);
        WriteScript(m_root + "/clone/tools/setup-debian.sh", "echo set-up >> '" + m_root + "/asked'\n");
        WriteScript(m_root + "/stubs/cmake", "echo \"cmake $*\" >> '" + m_root + "/asked'\n");
        WriteScript(m_root + "/clone/build/release/bin/VMR4", "echo \"VMR4 $*\" >> '" + m_root + "/asked'\n");
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    std::string m_root;
};

// Only the game program is built (its assets come with it), never every
// target with the tests and benchmarks; then the game starts with the
// arguments the script was given.
TEST_F(PlayScript, BuildsOnlyTheGameProgramAndStartsItWithItsArguments)
{
    const std::string command =
        "PATH='" + m_root + "/stubs':\"$PATH\" sh '" + m_root + "/clone/tools/play.sh' -window 'two words'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::vector<std::string> asked = Lines(ReadFile(m_root + "/asked"));
    std::vector<std::string> builds;
    for (const std::string& line : asked)
        if (line.find("--build") != std::string::npos)
            builds.push_back(line);
    ASSERT_EQ(builds.size(), 1u) << ReadFile(m_root + "/asked");
    EXPECT_EQ(builds[0].rfind("cmake --build build/release --target VMR4 -j", 0), 0u) << builds[0];
    EXPECT_EQ(builds[0].find("--target", builds[0].find("VMR4")), std::string::npos) << builds[0];
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), "set-up");
    EXPECT_EQ(asked.back(), "VMR4 -window two words");
}

} // namespace
