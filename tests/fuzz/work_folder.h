#pragma once

// A private folder for the files a fuzz target writes its input to (and a
// drawing benchmark its pictures), made on first use and removed when the
// process ends. Plain C++ only, so that the targets of the screensaver's
// readers, which link no engine code, share it.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace fuzz_files {

// The folder's name starts with `stem`; every call returns the same folder.
inline const std::string& WorkFolder(const char* stem)
{
    static const std::string folder = [stem] {
        std::string pattern = std::string("/tmp/") + stem + "_XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("fuzz target: cannot make its work folder");
            std::abort();
        }
        static std::string removed = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(removed, ignored);
        });
        return removed;
    }();
    return folder;
}

// A folder "user" in the work folder, made on first use: where the targets of
// the game's stores keep a player's files.
inline std::string UserFolder(const char* stem)
{
    const std::string user = WorkFolder(stem) + "/user";
    std::error_code error;
    std::filesystem::create_directories(user, error);
    if (error) {
        std::fprintf(stderr, "fuzz target: cannot make %s: %s\n", user.c_str(), error.message().c_str());
        std::abort();
    }
    return user;
}

} // namespace fuzz_files
