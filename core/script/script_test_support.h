#pragma once

#include "core/platform/file_index.h"
#include "core/platform/log_capture_for_tests.h"
#include "core/platform/str.h"

#include <gtest/gtest.h>

#include <list>
#include <string>

namespace QL50 {

// Logs into a folder of its own, so that a test can read what was logged,
// and serves script files from memory through the file layer.
class ScriptTestBase : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (const std::string& name : m_fileNames) {
            RegisterMemoryFile(str(name.c_str()), nullptr, 0);
        }
    }

    std::string ReadLog() const { return m_log.Text(); }
    bool Logged(const std::string& text) const { return m_log.Contains(text); }
    // How often the text stands in the log.
    int LogCount(const std::string& text) const { return m_log.Count(text); }

    // A file the file layer finds under the name for the rest of the test.
    void AddFile(const std::string& name, const std::string& content)
    {
        m_fileContents.push_back(content);
        m_fileNames.push_back(name);
        const std::string& bytes = m_fileContents.back();
        RegisterMemoryFile(str(name.c_str()), bytes.data(), static_cast<unsigned>(bytes.size()));
    }

private:
    TLogCapture m_log;
    std::list<std::string> m_fileContents;
    std::list<std::string> m_fileNames;
};

// A hostile script run inside a coroutine: it sets the global `outcome`,
// which must read as expected once the coroutine has ended.
struct HostileCoroutineCase
{
    const char* label;
    const char* script;
    const char* expected;
};
extern const HostileCoroutineCase kHostileCoroutineCases[3];

} // namespace QL50
