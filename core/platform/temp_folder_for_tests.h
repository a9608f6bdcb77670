#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>

namespace QL50 {

// A fresh folder under /tmp for one test, removed with everything in it.
class TTempFolder
{
public:
    TTempFolder()
    {
        char pattern[] = "/tmp/ql_test_XXXXXX";
        if (mkdtemp(pattern))
            m_path = pattern;
    }
    ~TTempFolder()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    const std::string& Path() const { return m_path; }

    // Writes a file below the folder and gives its full path.
    std::string Write(const std::string& name, const std::string& content) const
    {
        const std::string path = m_path + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

private:
    std::string m_path;
};

} // namespace QL50
