// A program folder for the benchmarks that run the game itself: a copy of
// the program with the sample content beside it (and, where asked, a
// fixture laid over the content), and a user folder of its own. Each run is
// a child process on SDL's offscreen video and dummy audio, its CPU time
// (user and system) read from the child's usage.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

class ProgramFolder
{
public:
    // name: the temporary folder's prefix; overlay: a folder laid over the
    // content, or empty; freshHome: each run starts with an empty user
    // folder (a new player), else the runs share one.
    ProgramFolder(const std::string& name, const std::string& overlay, bool freshHome)
        : m_freshHome(freshHome)
    {
        std::string pattern = "/tmp/" + name + "_XXXXXX";
        m_root = mkdtemp(pattern.data());
        std::filesystem::copy_file(VMR4_PROGRAM, m_root / "VMR4");
        std::filesystem::copy(VMR4_CONTENT_DIR, m_root / "assets", std::filesystem::copy_options::recursive);
        if (!overlay.empty())
            std::filesystem::copy(overlay, m_root / "assets",
                                  std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::overwrite_existing);
        std::filesystem::create_directories(m_root / "home");
    }
    ~ProgramFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    // The folder: the program as "VMR4", its content as "assets", and the
    // user folder "home".
    std::string Root() const { return m_root.string(); }

    // The child's CPU seconds for one run of the frames with the further
    // arguments and options (each "&key=value"), or a negative number when
    // it did not end with code 0. A run still going after timeoutSeconds
    // (0: no limit) is ended by the alarm it inherits, and counts as failed.
    double Run(int frames, const std::vector<std::string>& arguments, unsigned timeoutSeconds = 0,
               const std::string& options = "") const
    {
        if (m_freshHome) {
            std::error_code ignored;
            std::filesystem::remove_all(m_root / "home", ignored);
            std::filesystem::create_directories(m_root / "home");
        }
        const std::string program = (m_root / "VMR4").string();
        std::vector<std::string> words = {program, "options=quitafterframes=" + std::to_string(frames) +
                                                       "&framepacing=0" + options};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            const std::string home = (m_root / "home").string();
            for (const char* variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"})
                setenv(variable, home.c_str(), 1);
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            if (freopen("/dev/null", "w", stdout) == nullptr || freopen("/dev/null", "w", stderr) == nullptr)
                _exit(126);
            // A pending alarm survives exec: a hung program ends by it.
            if (timeoutSeconds > 0)
                alarm(timeoutSeconds);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0)
            return -1.0;
        const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
        return seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }

private:
    std::filesystem::path m_root;
    bool m_freshHome;
};

} // namespace bench
