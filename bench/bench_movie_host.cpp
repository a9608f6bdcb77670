// The movie host playing a 30 fps movie in an 800 × 600 window of an X
// server of its own (Xvfb, so Mesa's software OpenGL for WebGL): the CPU
// time its processes take per second of play with Ruffle's canvas renderer
// against its WebGL renderer, each split by process (the host's own, the
// web process, the network process), and both against the stand-in page
// whose cost any renderer pays in this host (bench/stand_in_player/: the
// same picture drawn with two rectangle fills a frame, no player behind
// it); the time from start to the movie's first picture against a black
// frame drawn straight on the window, the way the null player's first frame
// is; the memory of the host's three processes (PSS); the sample screensaver
// full screen against the bare page playing its movie (the stand-in page
// and the null player beside them); its first
// movie picture with the host slowed by 30 s against an unslowed start; the
// game's own CPU time while its epilogue plays against its title screen; and
// the epilogue's start to its first picture with the host started ahead and
// the movie loaded ahead against a cold start. Run by hand; it needs
// bin/movie-host and bin/ruffle/.

#include "host/movie/movie_host_client.h"
#include "screensaver/data/elf_image.h"
#include "screensaver/data/saver_block.h"
#include "screensaver/data/saver_store.h"
#include "tests/movie_test_support.h"
#include "tools/swf_writer/swf_writer.h"

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace {

using host::movie::HostMessage;
using host::movie::MovieHostClient;
using movie_test::PrivateDisplay;

constexpr int kWidth = 800;
constexpr int kHeight = 600;

std::string SampleMovie()
{
    swf::MovieWriter movie(6, 400, 300, 30);
    movie.SetBackground({0, 0, 0});
    const uint16_t box = movie.DefineRectangle(80, 60, {220, 30, 30});
    movie.Place(box, 1, 0, 120);
    movie.ShowFrame();
    for (int step = 1; step < 60; ++step) {
        movie.Move(1, 320 * step / 59, 120);
        movie.ShowFrame();
    }
    return movie.Finish();
}

std::string Read(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The host and every process below it.
std::vector<pid_t> Tree(pid_t root)
{
    std::vector<pid_t> tree{root};
    for (std::size_t i = 0; i < tree.size(); ++i) {
        std::istringstream children(
            Read("/proc/" + std::to_string(tree[i]) + "/task/" + std::to_string(tree[i]) + "/children"));
        pid_t child;
        while (children >> child)
            tree.push_back(child);
    }
    return tree;
}

// User and system CPU seconds in a process's or a thread's stat file.
double StatCpuSeconds(const std::string& statFile)
{
    const std::string stat = Read(statFile);
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15)
            ticks += std::stod(field);
    return ticks / double(sysconf(_SC_CLK_TCK));
}

// User and system CPU seconds of the processes.
double CpuSeconds(const std::vector<pid_t>& pids)
{
    double seconds = 0;
    for (pid_t pid : pids)
        seconds += StatCpuSeconds("/proc/" + std::to_string(pid) + "/stat");
    return seconds;
}

// The CPU seconds of each process of the host and of the web process's
// software GL threads, by what they are: "ui" (the host's own process, GTK
// and the view), "web" (the page, the player and WebKit's painting), "net"
// (the network process, which serves the page's files), "gl" (the Mesa
// threads within "web").
std::map<std::string, double> CpuByProcess(const std::vector<pid_t>& pids)
{
    std::map<std::string, double> seconds;
    for (pid_t pid : pids) {
        const std::string root = "/proc/" + std::to_string(pid);
        std::string comm = Read(root + "/comm");
        const std::string kind = comm.compare(0, 10, "movie-host") == 0     ? "ui"
                                 : comm.compare(0, 12, "WebKitWebPro") == 0 ? "web"
                                 : comm.compare(0, 12, "WebKitNetwor") == 0 ? "net"
                                                                            : "other";
        seconds[kind] += CpuSeconds({pid});
        if (kind != "web")
            continue;
        DIR* tasks = opendir((root + "/task").c_str());
        if (!tasks)
            continue;
        while (dirent* entry = readdir(tasks)) {
            const std::string task = root + "/task/" + entry->d_name;
            if (entry->d_name[0] == '.' || Read(task + "/comm").compare(0, 8, "llvmpipe") != 0)
                continue;
            seconds["gl"] += StatCpuSeconds(task + "/stat");
        }
        closedir(tasks);
    }
    return seconds;
}

double PssMegabytes(const std::vector<pid_t>& pids)
{
    double kilobytes = 0;
    for (pid_t pid : pids) {
        std::istringstream lines(Read("/proc/" + std::to_string(pid) + "/smaps_rollup"));
        std::string line;
        while (std::getline(lines, line))
            if (line.compare(0, 4, "Pss:") == 0)
                kilobytes += std::stod(line.substr(4));
    }
    return kilobytes / 1024;
}

// The memory the processes hold between them, each page once however many
// of them map it, and wholly however many other processes of the machine
// map it too: the resident pages of all their mappings, told apart by the
// physical frame each lies in (which /proc/<pid>/pagemap gives only to
// root; without it, zero). Unlike PSS this does not shrink when other
// programs load the same libraries, so runs on a busy machine compare.
double OwnMegabytes(const std::vector<pid_t>& pids)
{
    const long page = sysconf(_SC_PAGESIZE);
    std::unordered_set<uint64_t> frames;
    for (pid_t pid : pids) {
        const std::string root = "/proc/" + std::to_string(pid);
        const int pagemap = open((root + "/pagemap").c_str(), O_RDONLY);
        if (pagemap < 0)
            continue;
        std::istringstream lines(Read(root + "/smaps"));
        std::string line;
        unsigned long start = 0, end = 0;
        std::vector<uint64_t> entries;
        while (std::getline(lines, line)) {
            unsigned long from = 0, to = 0;
            if (std::sscanf(line.c_str(), "%lx-%lx ", &from, &to) == 2 && line.find(':') > line.find(' ')) {
                start = from;
                end = to;
                continue;
            }
            // Only mappings with pages in memory are looked up: the
            // player's reserved address space runs to many gigabytes.
            if (line.compare(0, 4, "Rss:") != 0 || std::stol(line.substr(4)) == 0)
                continue;
            entries.resize((end - start) / std::size_t(page));
            const ssize_t bytes = pread(pagemap, entries.data(), entries.size() * sizeof(uint64_t),
                                        off_t(start / std::size_t(page) * sizeof(uint64_t)));
            for (ssize_t i = 0; i < bytes / ssize_t(sizeof(uint64_t)); ++i) {
                const uint64_t frame = entries[std::size_t(i)] & ((uint64_t(1) << 55) - 1);
                if ((entries[std::size_t(i)] >> 63) != 0 && frame != 0)
                    frames.insert(frame);
            }
        }
        close(pagemap);
    }
    return double(frames.size()) * double(page) / (1024.0 * 1024.0);
}

struct Session
{
    PrivateDisplay display{"1024x768x24"};
    movie_test::TempFolder folder;
    MovieHostClient client;
    Window window = 0;
    std::string movie;
    double startToPicture = 0;

    // "canvas", "webgl", or "stand_in": the host with the stand-in player in
    // place of Ruffle (a copy of the program, whose player is looked for
    // beside it).
    bool Start(const std::string& renderer)
    {
        if (!display.Ok())
            return false;
        setenv("VMR4_MOVIE_HOST_DIR", VMR4_BIN, 0);
        window = display.CreateWindow(0, 0, kWidth, kHeight);
        movie = folder.Write("sample.swf", SampleMovie());
        MovieHostClient::Options options;
        options.renderer = renderer == "webgl" ? "webgl" : "canvas";
        if (renderer == "stand_in") {
            options.directory = folder.Path();
            mkdir((folder.Path() + "/ruffle").c_str(), 0700);
            folder.Write("ruffle/ruffle.js", Read(VMR4_STAND_IN_PLAYER));
            const std::string program =
                folder.Write("movie-host", Read(std::string(VMR4_BIN) + "/movie-host"));
            chmod(program.c_str(), 0700);
        }
        const auto start = std::chrono::steady_clock::now();
        std::string error;
        if (!client.Start(options, &error) || !client.WaitReady(60000, nullptr, &error))
            return false;
        client.Embed(window, 0, 0, kWidth, kHeight);
        client.Load(movie, "");
        HostMessage message;
        while (client.Next(message, 60000))
            if (message[0] == "picture") {
                startToPicture =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                return true;
            }
        return false;
    }
};

void Play(benchmark::State& state, const std::string& renderer)
{
    Session session;
    if (!session.Start(renderer)) {
        state.SkipWithError("the movie host did not show the movie");
        return;
    }
    const std::vector<pid_t> pids = Tree(session.client.Pid());
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const double before = CpuSeconds(pids);
        const auto start = std::chrono::steady_clock::now();
        HostMessage message;
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(3))
            session.client.Next(message, 100);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu += CpuSeconds(pids) - before;
    }
    state.counters["cpu_s_per_s"] = cpu / wall;
    state.counters["start_to_picture_s"] = session.startToPicture;
    state.counters["pss_mb"] = PssMegabytes(pids);
    state.counters["processes"] = double(pids.size());
}

// Both renderers side by side, and the stand-in page beside them, each on an X
// server of its own, measured in turns of three seconds, so that a machine
// whose load changes during the run weighs on all alike; the ratios are
// canvas (and the stand-in page) over WebGL per round, the rounds' median. Each
// renderer's CPU is also given by process ("ui", "web", "net"; "gl": the
// software GL threads within "web").
void BM_CanvasAgainstWebGLInterleaved(benchmark::State& state)
{
    // One after the other: each display names itself in the environment
    // that its host inherits.
    const char* kinds[] = {"canvas", "webgl", "stand_in"};
    std::unique_ptr<Session> sessions[3];
    std::vector<pid_t> pids[3];
    for (int k = 0; k < 3; ++k) {
        sessions[k] = std::make_unique<Session>();
        if (!sessions[k]->Start(kinds[k])) {
            state.SkipWithError((std::string("the movie host did not show the movie: ") + kinds[k]).c_str());
            return;
        }
        pids[k] = Tree(sessions[k]->client.Pid());
    }
    std::map<std::string, double> split[3];
    double wallSum[3] = {0, 0, 0};
    auto measure = [&](int k) {
        const std::map<std::string, double> before = CpuByProcess(pids[k]);
        const auto start = std::chrono::steady_clock::now();
        HostMessage message;
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(3))
            sessions[k]->client.Next(message, 100);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        double cpu = 0;
        for (const auto& entry : CpuByProcess(pids[k])) {
            const double spent = entry.second - (before.count(entry.first) ? before.at(entry.first) : 0.0);
            split[k][entry.first] += spent;
            if (entry.first != "gl")
                cpu += spent;
        }
        wallSum[k] += wall;
        return cpu / wall;
    };
    std::vector<double> ratios, standInRatios;
    double sums[3] = {0, 0, 0};
    for (auto _ : state) {
        // The order turns too: none always follows another.
        double round[3];
        const std::size_t first = ratios.size() % 3;
        for (std::size_t i = 0; i < 3; ++i) {
            const int k = int((first + i) % 3);
            round[k] = measure(k);
            sums[k] += round[k];
        }
        ratios.push_back(round[1] > 0 ? round[0] / round[1] : 0);
        standInRatios.push_back(round[1] > 0 ? round[2] / round[1] : 0);
    }
    std::sort(ratios.begin(), ratios.end());
    std::sort(standInRatios.begin(), standInRatios.end());
    const double n = double(ratios.size());
    for (int k = 0; k < 3; ++k) {
        state.counters[std::string(kinds[k]) + "_cpu_s_per_s"] = sums[k] / n;
        for (const char* part : {"ui", "web", "net", "gl"})
            state.counters[std::string(kinds[k]) + "_" + part] =
                wallSum[k] > 0 && split[k].count(part) ? split[k][part] / wallSum[k] : 0;
    }
    state.counters["canvas_over_webgl_median"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
    state.counters["canvas_over_webgl_min"] = ratios.empty() ? 0 : ratios.front();
    state.counters["canvas_over_webgl_max"] = ratios.empty() ? 0 : ratios.back();
    state.counters["stand_in_over_webgl_median"] =
        standInRatios.empty() ? 0 : standInRatios[standInRatios.size() / 2];
}

void BM_PlayCanvas(benchmark::State& state)
{
    Play(state, "canvas");
}
void BM_PlayWebGL(benchmark::State& state)
{
    Play(state, "webgl");
}

// The sample screensaver playing full screen ("--run", 1024 x 768, Ruffle's
// canvas renderer): the CPU time of every process of the saver (the saver,
// the movie host, WebKit's web and network processes) per second of play,
// and their memory (PSS, from smaps_rollup), against the bare page in the
// same run: the movie host alone playing the saver's own movie in a plain
// window of the screen's size, as the page shows it with no saver around
// it. Beside them, the same saver on the stand-in page (a copy of the movie
// host whose player is bench/stand_in_player/, two rectangle fills a frame)
// and on the null player (black, no movie host at all). One runs at a time,
// each on an X server of its own, in turns whose order rotates; the ratios
// are per round, reported as the rounds' median and spread. PSS counts a
// shared library's pages in part to every process that maps them, so other
// programs of the machine (another movie host, say) make it smaller: read it
// against the baselines of the same run. "own" is a side's own figure, which
// they do not change: every page its processes hold, counted once
// (OwnMegabytes). Every side runs at the priority the benchmark was started
// at, never raised, taking nothing from the rest of the machine: the turns
// give the sides the same machine. On a busy one a side that cannot get the
// processor drops frames and reads the cheaper for it, so trust quiet runs.
constexpr int kSaverScreenWidth = 1024, kSaverScreenHeight = 768;
const std::string kSaverScreen =
    std::to_string(kSaverScreenWidth) + "x" + std::to_string(kSaverScreenHeight) + "x24";

// Every living process below the root, the root included, found by their
// parents (WebKit starts its processes from threads of its own).
std::vector<pid_t> ProcessTree(pid_t root)
{
    std::map<pid_t, pid_t> parents;
    DIR* proc = opendir("/proc");
    while (dirent* entry = proc ? readdir(proc) : nullptr) {
        const pid_t child = pid_t(std::atoi(entry->d_name));
        const std::string stat = Read("/proc/" + std::string(entry->d_name) + "/stat");
        const std::size_t close = stat.rfind(')');
        if (child <= 0 || close == std::string::npos)
            continue;
        std::istringstream rest(stat.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        parents[child] = parent;
    }
    if (proc)
        closedir(proc);
    std::vector<pid_t> tree{root};
    for (std::size_t i = 0; i < tree.size(); ++i)
        for (const auto& [child, parent] : parents)
            if (parent == tree[i])
                tree.push_back(child);
    return tree;
}

struct SaverRun
{
    PrivateDisplay display{kSaverScreen.c_str()};
    pid_t pid = -1;
    // From the saver's start to its movie on screen (or, for the null
    // player, its window over the screen).
    double startToPicture = 0;

    // folder: where the saver finds movie-host and ruffle/; empty: the null
    // player. slowMs: the host's slow-machine hook, which holds back
    // everything it says by that long. shows: what on the screen tells that
    // the movie plays (the sample movie's house by default). program: the
    // saver to run.
    bool Start(const std::string& folder, long slowMs = 0,
               const std::function<bool(int, int, int)>& shows = PrivateDisplay::LampLit,
               const std::string& program = VMR4_BIN "/sample-saver.scr")
    {
        if (!display.Ok())
            return false;
        if (folder.empty() &&
            !saver::WriteStoreText(std::string(getenv("XDG_CONFIG_HOME")) + "/velmor6-screensaver/store.db",
                                   saver::SaversKey(), "PlayerOverride", "present"))
            return false;
        const auto start = std::chrono::steady_clock::now();
        pid = fork();
        if (pid == 0) {
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            setenv("VMR4_MOVIE_HOST_DIR", folder.c_str(), 1);
            if (slowMs > 0)
                setenv("VMR4_MOVIE_HOST_TEST_SLOW_MS", std::to_string(slowMs).c_str(), 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
            execl(program.c_str(), "sample-saver.scr", "--run", nullptr);
            _exit(121);
        }
        if (pid <= 0)
            return false;
        // Playing once the movie's house shows; the null player's once the
        // saver's window covers the screen.
        ::Display* x = display.X();
        const bool shown = movie_test::WaitUntil(
            [&] {
                if (!folder.empty())
                    return !display.Find(DefaultRootWindow(x), shows).Empty();
                Window root = 0, parent = 0, *children = nullptr;
                unsigned count = 0;
                bool covered = false;
                if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) {
                    for (unsigned i = 0; i < count && !covered; ++i) {
                        XWindowAttributes a;
                        covered = XGetWindowAttributes(x, children[i], &a) && a.map_state == IsViewable &&
                                  a.width == kSaverScreenWidth && a.height == kSaverScreenHeight;
                    }
                    XFree(children);
                }
                return covered;
            },
            90 + double(slowMs) / 1000);
        startToPicture = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return shown;
    }

    std::vector<pid_t> Processes() const { return ProcessTree(pid); }

    ~SaverRun()
    {
        if (pid <= 0)
            return;
        kill(pid, SIGTERM);
        int status = 0;
        if (!movie_test::WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 10)) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }
};

// The median and the spread of the values, as counters.
void Spread(benchmark::State& state, const std::string& name, std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    state.counters[name + "_median"] = values.empty() ? 0 : values[values.size() / 2];
    state.counters[name + "_min"] = values.empty() ? 0 : values.front();
    state.counters[name + "_max"] = values.empty() ? 0 : values.back();
}

// The bare page: the movie host alone (Ruffle's canvas renderer, the page's
// own "showall") playing a movie in a plain window of the saver's screen's
// size.
struct PageRun
{
    PrivateDisplay display{kSaverScreen.c_str()};
    MovieHostClient client;

    // Playing once the movie's house shows.
    bool Start(const std::string& movie)
    {
        if (!display.Ok())
            return false;
        setenv("VMR4_MOVIE_HOST_DIR", VMR4_BIN, 1);
        const Window window = display.CreateWindow(0, 0, kSaverScreenWidth, kSaverScreenHeight);
        std::string error;
        if (!client.Start(&error) || !client.WaitReady(90000, nullptr, &error))
            return false;
        client.Embed(window, 0, 0, kSaverScreenWidth, kSaverScreenHeight);
        client.Load(movie, "");
        return movie_test::WaitUntil(
            [&] {
                Drain(0);
                return !display.Find(window, PrivateDisplay::LampLit).Empty();
            },
            90);
    }

    // Reads what the host says for that long, as a player does.
    void Drain(double seconds)
    {
        const auto start = std::chrono::steady_clock::now();
        HostMessage message;
        while (client.Next(message, 0)) {
        }
        while (std::chrono::steady_clock::now() - start < std::chrono::duration<double>(seconds))
            client.Next(message, 50);
    }

    std::vector<pid_t> Processes() const { return ProcessTree(client.Pid()); }
};

// The movie the sample saver plays on a 4:3 screen, from its own block.
std::string SaverMainMovie()
{
    const std::string program = VMR4_BIN "/sample-saver.scr";
    saver::SaverBlock block;
    // (X's headers take the name of the block's status type.)
    const auto status = block.Read(program, saver::ElfImageEnd(program));
    if (status != decltype(status)::kRead)
        return "";
    const saver::FileEntry* entry = block.Find("MainSWF");
    std::string bytes, problem;
    return entry && block.ReadEntry(*entry, bytes, problem) ? bytes : "";
}

void BM_SaverFullScreenAgainstBarePage(benchmark::State& state)
{
    // The stand-in page: a copy of the movie host whose player is the
    // stand-in.
    movie_test::TempFolder standIn;
    mkdir((standIn.Path() + "/ruffle").c_str(), 0700);
    standIn.Write("ruffle/ruffle.js", Read(VMR4_STAND_IN_PLAYER));
    chmod(standIn.Write("movie-host", Read(std::string(VMR4_BIN) + "/movie-host")).c_str(), 0700);
    movie_test::TempFolder movies;
    const std::string movieBytes = SaverMainMovie();
    if (movieBytes.empty()) {
        state.SkipWithError("the sample saver's movie cannot be read from its block");
        return;
    }
    const std::string movie = movies.Write("main.swf", movieBytes);
    // Another build's sample saver, when the environment names one
    // (VMR4_BENCH_SAVER_BEFORE: the program), runs as one more side in the
    // same turns, played by this build's movie host: how a change to the
    // saver or its movies shows against the machine of the same run.
    const char* before = std::getenv("VMR4_BENCH_SAVER_BEFORE");
    const int kKinds = before && *before ? 5 : 4;
    const char* kinds[5] = {"saver", "page", "stand_in", "null", "before"};
    enum
    {
        kSaver,
        kPage,
        kStandIn,
        kNull,
        kBefore
    };

    std::vector<double> cpu[5], pss[5], own[5];
    std::vector<double> cpuOverPage, pssOverPage, ownOverPage, cpuOverStandIn, cpuOverBefore, pssOverBefore;
    int rounds = 0;
    for (auto _ : state) {
        double roundCpu[5] = {}, roundPss[5] = {}, roundOwn[5] = {};
        for (int i = 0; i < kKinds; ++i) {
            const int k = (rounds + i) % kKinds;
            SaverRun saverRun;
            std::unique_ptr<PageRun> pageRun;
            bool shown = false;
            if (k == kPage) {
                pageRun = std::make_unique<PageRun>();
                shown = pageRun->Start(movie);
            } else if (k == kBefore) {
                shown = saverRun.Start(VMR4_BIN "/", 0, PrivateDisplay::LampLit, before);
            } else if (k == kStandIn) {
                // The stand-in draws its red box, never the sample's house.
                shown = saverRun.Start(standIn.Path() + "/", 0, PrivateDisplay::Red);
            } else {
                shown = saverRun.Start(k == kSaver ? VMR4_BIN "/" : "");
            }
            if (!shown) {
                state.SkipWithError((std::string("the ") + kinds[k] + " side did not show").c_str());
                return;
            }
            // Settled after its start, then measured; the page's host is read
            // meanwhile, as the saver reads its own.
            const auto wait = [&](double seconds) {
                if (pageRun)
                    pageRun->Drain(seconds);
                else
                    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
            };
            wait(3);
            const std::vector<pid_t> pids = pageRun ? pageRun->Processes() : saverRun.Processes();
            const double before = CpuSeconds(pids);
            const auto start = std::chrono::steady_clock::now();
            wait(5);
            const double wall =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            roundCpu[k] = (CpuSeconds(pids) - before) / wall;
            roundPss[k] = PssMegabytes(pids);
            roundOwn[k] = OwnMegabytes(pids);
            cpu[k].push_back(roundCpu[k]);
            pss[k].push_back(roundPss[k]);
            own[k].push_back(roundOwn[k]);
        }
        // The null player's CPU time is next to none (a few ticks in five
        // seconds): a ratio over it says nothing, its own figure does.
        const auto over = [](double a, double b) { return b > 0 ? a / b : 0; };
        cpuOverPage.push_back(over(roundCpu[kSaver], roundCpu[kPage]));
        pssOverPage.push_back(over(roundPss[kSaver], roundPss[kPage]));
        ownOverPage.push_back(over(roundOwn[kSaver], roundOwn[kPage]));
        cpuOverStandIn.push_back(over(roundCpu[kSaver], roundCpu[kStandIn]));
        if (kKinds > kBefore) {
            cpuOverBefore.push_back(over(roundCpu[kSaver], roundCpu[kBefore]));
            pssOverBefore.push_back(over(roundPss[kSaver], roundPss[kBefore]));
        }
        ++rounds;
    }
    for (int k = 0; k < kKinds; ++k) {
        Spread(state, std::string(kinds[k]) + "_cpu_s_per_s", cpu[k]);
        Spread(state, std::string(kinds[k]) + "_pss_mb", pss[k]);
        Spread(state, std::string(kinds[k]) + "_own_mb", own[k]);
    }
    Spread(state, "cpu_saver_over_page", cpuOverPage);
    Spread(state, "pss_saver_over_page", pssOverPage);
    Spread(state, "own_saver_over_page", ownOverPage);
    Spread(state, "cpu_saver_over_stand_in", cpuOverStandIn);
    if (kKinds > kBefore) {
        Spread(state, "cpu_saver_over_before", cpuOverBefore);
        Spread(state, "pss_saver_over_before", pssOverBefore);
    }
}
BENCHMARK(BM_SaverFullScreenAgainstBarePage)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

// The sample screensaver's first movie picture full screen when its movie
// host is slowed by 30 s (the slow-machine hook: the host's page, and with it
// its "ready", come that much later), against an unslowed start in the same
// run, in turns whose order alternates. The saver waits for a live host
// without limit, so the slowed start shows its movie too, some 30 s later
// than the unslowed one; a saver that gave up never shows it and ends the
// run with an error.
void BM_SaverFirstPictureSlowedHostAgainstUnslowed(benchmark::State& state)
{
    constexpr long kSlowMs = 30000;
    std::vector<double> seconds[2], late; // unslowed, slowed; slowed less unslowed per round
    for (auto _ : state) {
        double round[2] = {0, 0};
        for (int i = 0; i < 2; ++i) {
            const int k = int((late.size() + std::size_t(i)) % 2);
            SaverRun run;
            if (!run.Start(VMR4_BIN "/", k == 1 ? kSlowMs : 0)) {
                state.SkipWithError(k == 1 ? "the saver with a slowed host did not show its movie"
                                           : "the saver did not show its movie");
                return;
            }
            round[k] = run.startToPicture;
            seconds[k].push_back(round[k]);
        }
        late.push_back(round[1] - round[0]);
    }
    Spread(state, "unslowed_s", seconds[0]);
    Spread(state, "slowed_s", seconds[1]);
    Spread(state, "slowed_less_unslowed_s", late);
    state.counters["slow_s"] = double(kSlowMs) / 1000;
}
BENCHMARK(BM_SaverFirstPictureSlowedHostAgainstUnslowed)
    ->Iterations(3)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// The game under a movie: the CPU time of the VMR4 process alone (not the
// movie host) per second while the sample's epilogue plays, against the
// same program resting on its title screen, both in a 1024 x 768 window of
// an X server of their own. The game draws nothing new under a movie, and
// its still frames are left out, so it should cost no more than the title,
// whose clouds keep drifting: the ratio stays at or below 1 (0.07 when last
// run). The program and the content come from the build.
struct GameRun
{
    PrivateDisplay display{"1280x1024x24"};
    movie_test::TempFolder folder;
    pid_t pid = -1;

    std::string Log() { return Read(folder.Path() + "/data/Nuvik/Velmorin4_Orrivane/logfile.txt"); }

    bool Start(const std::vector<std::string>& arguments)
    {
        if (!display.Ok())
            return false;
        const std::string program = folder.Path() + "/program";
        mkdir(program.c_str(), 0700);
        mkdir((folder.Path() + "/data").c_str(), 0700);
        if (symlink(VMR4_CONTENT_DIR, (program + "/assets").c_str()) != 0)
            return false;
        pid = fork();
        if (pid == 0) {
            if (chdir(program.c_str()) != 0)
                _exit(120);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            setenv("XDG_DATA_HOME", (folder.Path() + "/data").c_str(), 1);
            setenv("VMR4_MOVIE_HOST_DIR", VMR4_BIN, 1);
            setenv("VMR4_MOVIE_HOST_READY_MS", "60000", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
            unsetenv("SDL_VIDEODRIVER");
            std::vector<char*> argv{const_cast<char*>(VMR4_PROGRAM)};
            for (const std::string& argument : arguments)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            execv(VMR4_PROGRAM, argv.data());
            _exit(121);
        }
        return pid > 0;
    }

    // Waits until the log holds the text.
    bool WaitForLog(const std::string& text, double seconds)
    {
        return movie_test::WaitUntil([&] { return Log().find(text) != std::string::npos; }, seconds);
    }

    // The program's own CPU seconds per second over the span.
    double CpuPerSecond(double seconds)
    {
        const double before = CpuSeconds({pid});
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(long(seconds * 1000)));
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return (CpuSeconds({pid}) - before) / wall;
    }

    ~GameRun()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            int status = 0;
            if (!movie_test::WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 10)) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
            }
        }
    }
};

void BM_GameUnderTheEpilogue(benchmark::State& state)
{
    double title = 0, movie = 0;
    int rounds = 0;
    for (auto _ : state) {
        {
            GameRun run;
            // The title screen, settled after its fade-in.
            if (!run.Start({}) || !run.WaitForLog("Drawing device", 60)) {
                state.SkipWithError("the game did not start");
                return;
            }
            std::this_thread::sleep_for(std::chrono::seconds(8));
            title += run.CpuPerSecond(3);
        }
        {
            GameRun run;
            // The epilogue, as a developer's start at its screen; it lasts
            // four seconds from its first picture.
            if (!run.Start({"--start-surface=ui_epilogue"}) || !run.WaitForLog("TFlashHost: playing", 120)) {
                state.SkipWithError("the epilogue did not play");
                return;
            }
            movie += run.CpuPerSecond(3);
        }
        ++rounds;
    }
    state.counters["title_cpu_s_per_s"] = title / rounds;
    state.counters["epilogue_cpu_s_per_s"] = movie / rounds;
    state.counters["epilogue_over_title"] = title > 0 ? movie / title : 0;
}

// The baseline of the start: what the null player shows first, a black
// rectangle filled on the window, drawn and waited for.
void BM_NullFirstFrame(benchmark::State& state)
{
    PrivateDisplay display("1024x768x24");
    if (!display.Ok()) {
        state.SkipWithError("no X server");
        return;
    }
    for (auto _ : state) {
        const Window window = display.CreateWindow(0, 0, kWidth, kHeight);
        GC gc = XCreateGC(display.X(), window, 0, nullptr);
        XSetForeground(display.X(), gc, BlackPixel(display.X(), DefaultScreen(display.X())));
        XFillRectangle(display.X(), window, gc, 0, 0, kWidth, kHeight);
        XSync(display.X(), False);
        XFreeGC(display.X(), gc);
        XDestroyWindow(display.X(), window);
    }
}

// The epilogue's start (the game's movie start) to its first picture, with
// the movie host started ahead of it and the movie loaded ahead, as while
// the act's tally shows (the game's reserve: the host started, the movie
// handed over held before its first frame, and at the start the view
// embedded and the movie let play), against the cold start of a host started
// with the movie (the view embedded, the movie loaded); the sample's
// epilogue, on one X server, in turns whose order alternates. The ratio is
// ahead over cold per round: its median and spread.
double StartToFirstPicture(bool ahead, Window window, const std::string& movie)
{
    MovieHostClient client;
    std::string error;
    auto start = std::chrono::steady_clock::now();
    if (!client.Start(&error))
        return -1;
    HostMessage message;
    if (ahead) {
        // Up, with the movie held, and shown nowhere, as the host waits for
        // its start while the player reads the tally.
        if (!client.WaitReady(60000, nullptr, &error) || !client.LoadAhead(movie, ""))
            return -1;
        bool held = false;
        while (!held && client.Next(message, 60000))
            held = message[0] == "held";
        if (!held)
            return -1;
        std::this_thread::sleep_for(std::chrono::seconds(1));
        start = std::chrono::steady_clock::now();
        client.Embed(window, 0, 0, kWidth, kHeight);
        client.Play();
    } else {
        client.Embed(window, 0, 0, kWidth, kHeight);
        client.Load(movie, "");
    }
    while (client.Next(message, 60000))
        if (message[0] == "picture") {
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            client.Quit();
            return seconds;
        }
    return -1;
}

void BM_EpilogueStartAheadAgainstCold(benchmark::State& state)
{
    PrivateDisplay display("1024x768x24");
    if (!display.Ok()) {
        state.SkipWithError("no X server");
        return;
    }
    setenv("VMR4_MOVIE_HOST_DIR", VMR4_BIN, 0);
    const Window window = display.CreateWindow(0, 0, kWidth, kHeight);
    const std::string movie = VMR4_CONTENT_DIR "/movies/epilogue.swf";
    std::vector<double> ratios;
    double aheadSum = 0, coldSum = 0;
    for (auto _ : state) {
        double seconds[2] = {0, 0}; // cold, ahead
        const int first = int(ratios.size() % 2);
        for (int i = 0; i < 2; ++i) {
            const int kind = (first + i) % 2;
            seconds[kind] = StartToFirstPicture(kind == 1, window, movie);
            if (seconds[kind] < 0) {
                state.SkipWithError("the movie host did not show the epilogue");
                return;
            }
        }
        coldSum += seconds[0];
        aheadSum += seconds[1];
        ratios.push_back(seconds[1] / seconds[0]);
    }
    std::sort(ratios.begin(), ratios.end());
    const double n = double(ratios.size());
    state.counters["cold_s"] = coldSum / n;
    state.counters["ahead_s"] = aheadSum / n;
    state.counters["ahead_over_cold_median"] = ratios[ratios.size() / 2];
    state.counters["ahead_over_cold_min"] = ratios.front();
    state.counters["ahead_over_cold_max"] = ratios.back();
}

BENCHMARK(BM_EpilogueStartAheadAgainstCold)->Iterations(7)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_GameUnderTheEpilogue)->Iterations(2)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_CanvasAgainstWebGLInterleaved)->Iterations(6)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_PlayCanvas)->Iterations(2)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_PlayWebGL)->Iterations(2)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_NullFirstFrame)->Unit(benchmark::kMillisecond);

} // namespace
