#pragma once

#include "core/platform/file.h"
#include "core/platform/file_index.h"
#include "core/platform/settings.h"
#include "host/os/directory.h"
#include "host/os/folder_test_support.h"

#include <gtest/gtest.h>
#include <string>

namespace QL50::testing {

// A game folder of its own for each test: the current directory (where
// "assets" is looked for), the home and data folders of the environment and
// the file layer's three roots all point into a fresh temporary folder, so no
// test touches the real home folder. Settings and the file index start empty.
class FileLayerTest : public ::testing::Test
{
protected:
    FileLayerTest()
        : m_home("HOME", m_game.Path().c_str()), m_data("XDG_DATA_HOME", (m_game.Path() + "/data").c_str()),
          m_config("XDG_CONFIG_HOME", (m_game.Path() + "/config").c_str())
    {
    }

    void SetUp() override
    {
        m_previous = host::os::CurrentDirectory();
        ASSERT_TRUE(host::os::ChangeDirectory(m_game.Path()));
        ClearFileIndex();
        ClearSettings();
        for (const char* root : {"user", "common", "desktop"})
            ASSERT_TRUE(host::os::CreateFolder(Game(root)));
        SetFileRoots(Game("user").c_str(), Game("common").c_str(), (Game("desktop") + "/").c_str());
    }

    void TearDown() override
    {
        ClearFileIndex();
        ClearSettings();
        SetFileRoots(str(), str(), str());
        host::os::ChangeDirectory(m_previous);
    }

    // A path inside the game folder.
    std::string Game(const std::string& relative) const { return m_game.Path() + "/" + relative; }

    void Write(const std::string& relative, const std::string& content) const
    {
        m_game.Write(relative, content);
    }

    // The whole content of an engine path, or "<closed>" when it does not open.
    static std::string ReadAll(const str& path)
    {
        TFile file;
        if (!file.Open(path, kFileRead))
            return "<closed>";
        std::string content(file.GetSize(), '\0');
        content.resize(file.Read(&content[0], static_cast<unsigned>(content.size())));
        return content;
    }

    static bool WriteFile(const str& path, const std::string& content, int mode = kFileWrite)
    {
        TFile file;
        return file.Open(path, mode) &&
               file.Write(content.data(), static_cast<unsigned>(content.size())) == content.size();
    }

private:
    host::os::testing::TempFolder m_game;
    host::os::testing::ScopedEnvironment m_home;
    host::os::testing::ScopedEnvironment m_data;
    host::os::testing::ScopedEnvironment m_config;
    std::string m_previous;
};

} // namespace QL50::testing
