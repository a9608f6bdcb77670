#pragma once

#include "core/platform/log.h"
#include "core/platform/temp_folder_for_tests.h"

#include <fstream>
#include <sstream>
#include <string>

namespace QL50 {

// Sends the engine log to a folder of its own for a test's life, so that the
// test can read what was logged. Lines logged before it, with no log to go
// to, are dropped rather than held for this one: only the test's own count.
class TLogCapture
{
public:
    TLogCapture()
    {
        SetLogPath(nullptr);
        SetLogPath(m_folder.Path().c_str());
    }
    ~TLogCapture() { SetLogPath(nullptr); }
    TLogCapture(const TLogCapture&) = delete;
    TLogCapture& operator=(const TLogCapture&) = delete;

    std::string Text() const
    {
        std::ifstream in(m_folder.Path() + "/logfile.txt", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool Contains(const std::string& needle) const { return Text().find(needle) != std::string::npos; }
    int Count(const std::string& needle) const
    {
        const std::string text = Text();
        int count = 0;
        for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
            ++count;
        return count;
    }

private:
    TTempFolder m_folder;
};

} // namespace QL50
