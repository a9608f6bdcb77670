#pragma once

// What the tests of profiles, stores and content readers share: a fresh user
// folder with its own log, a Lua state standing in for the window manager's,
// and the fatal path turned into an exception that carries its message.
#include "game/core/fatal_test_support.h"
#include "game/core/lua_functions.h"

#include "core/platform/fatal_exit.h"
#include "core/platform/file.h"
#include "core/platform/file_index.h"
#include "core/platform/log.h"
#include "core/platform/settings.h"
#include "core/platform/str.h"
#include "core/script/script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace zandor_interactive::testing {

class PersistenceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/zi_persistence_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        std::filesystem::create_directories(m_root + "/user");
        QL50::ClearSettings();
        QL50::ClearFileIndex();
        QL50::SetFileRoots((m_root + "/user").c_str(), "", "");
        QL50::SetSetting(QL50::SettingKey::kEncryptionKey, "Tests0123456");
        QL50::SetLogPath((m_root + "/log").c_str());
        m_script = std::make_unique<QL50::TScript>();
        SetGameScriptForTests(m_script.get());
        test::ThrowOnFatalErrors();
    }

    void TearDown() override
    {
        test::EndOnFatalErrors();
        ForgetLuaFunctions();
        SetGameScriptForTests(nullptr);
        m_script.reset();
        QL50::SetLogPath(nullptr);
        for (const char* name : m_memoryFiles)
            QL50::RegisterMemoryFile(name, nullptr, 0);
        QL50::ClearFileIndex();
        QL50::SetFileRoots("", "", "");
        QL50::ClearSettings();
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    // A file of the user folder, as it is on disk.
    std::string UserPath(const std::string& name) const { return m_root + "/user/" + name; }
    bool UserFileExists(const std::string& name) const { return std::filesystem::exists(UserPath(name)); }
    std::string ReadUserFile(const std::string& name) const
    {
        std::ifstream in(UserPath(name), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    // A file put there by hand: no good copy of an earlier save stands
    // beside it to be taken for the truth.
    void WriteUserFile(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(UserPath(name), std::ios::binary) << bytes;
        std::error_code ignored;
        std::filesystem::remove(UserPath(name + ".good"), ignored);
    }
    // Written through the file layer, as the game writes its files.
    void WriteGameFile(const std::string& name, const std::string& bytes) const
    {
        QL50::TFile file;
        ASSERT_TRUE(file.Open(("user:" + name).c_str(), QL50::kFileWrite));
        file.Write(bytes.data(), unsigned(bytes.size()));
    }
    std::vector<std::string> UserFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_root + "/user"))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Content files for the code under test, kept in memory.
    void AddContentFile(const char* name, const char* text)
    {
        QL50::RegisterMemoryFile(name, text, unsigned(std::strlen(text)));
        m_memoryFiles.push_back(name);
    }

    // The log lines that hold the text, since the last call.
    std::vector<std::string> LogLinesWith(const std::string& text)
    {
        std::ifstream in(m_root + "/log/logfile.txt");
        std::vector<std::string> found;
        int number = 0;
        for (std::string line; std::getline(in, line); ++number)
            if (number >= m_logSeen && line.find(text) != std::string::npos)
                found.push_back(line);
        m_logSeen = number;
        return found;
    }

    QL50::TScript& Script() { return *m_script; }

    std::string m_root;
    std::unique_ptr<QL50::TScript> m_script;
    std::vector<const char*> m_memoryFiles;
    int m_logSeen = 0;
};

using test::FatalMessageOf;

} // namespace zandor_interactive::testing
