// The game's start against LOVE 11.4's, each in a real window on a private
// Xvfb server whose root is white (no window manager), as wall time from
// starting the program to marks on the screen, like against like:
//   - the first frame: the first of a few probes that is no longer white;
//     the game's against the least LOVE window's (bench/love_window: a
//     window of the game's size that LOVE's own loop clears to black, every
//     module loaded as a LOVE game gets it);
//   - rest: every probe of a grid that rests shows what it shows at rest;
//     the game's title screen settled (its pictures loaded and its 800-ms
//     fade-in over) against the least LOVE program that shows a picture of
//     the same size (bench/love_picture, showing the title screen's own
//     picture, docs/title.png, loaded from its PNG file);
//   - the first screen, the game's alone: the first change, after the first
//     frame, towards the screen at rest (the title screen's fade-in begins,
//     every picture of it loaded).
// The game starts as a player starts it, with no arguments, on its title
// screen, as a returning player (a run of each program warms the user
// folders and the file cache first). With system_sound 0 every side's sound
// goes to a driver that plays nothing; with 1 each opens what the system
// offers, as a player's start does (on a machine without a sound card, they
// try their drivers in turn and go without).
//
// Which probes rest, and what they show then, is learnt from that run of
// each program: the probes that show the same colour at three looks a
// second apart, long after the first frame (the title's drifting clouds,
// say, are left out). Rounds start the game and the two LOVE programs one
// after the other, the game going first or last by turns; each ratio is
// given as the median of the rounds' ratios (with its quartiles) and as the
// ratio of the two sides' medians.
#include "bench/interleaved.h"
#include "bench/program_folder.h"
#include "host/x11/x11.h"
#include "tests/private_x_server.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr long kWhite = 0xFFFFFF;
constexpr int kRounds = 15;
constexpr std::chrono::seconds kTimeLimit{400};
// The longest a program may take to its first frame, or to rest, under any
// load; a program that takes longer fails the comparison.
constexpr std::chrono::seconds kLongest{60};

// A private X server and the folders the programs run in.
struct Desktop
{
    test::PrivateXServer server{
        (std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24").c_str(), true};
    std::string home;
    std::unique_ptr<host::x11::Display> x;

    Desktop()
    {
        setenv("DISPLAY", server.Display().c_str(), 1);
        x = host::x11::Display::Open(nullptr);
    }

    ~Desktop() { x.reset(); }

    long Pixel(int px, int py) { return x ? x->Pixel(x->Root(), px, py) : -1; }
};

// Points over the screen, a grid of cells' centres.
std::vector<std::pair<int, int>> Grid()
{
    std::vector<std::pair<int, int>> points;
    for (int row = 0; row < 6; ++row)
        for (int column = 0; column < 8; ++column)
            points.emplace_back(kScreenWidth * (2 * column + 1) / 16, kScreenHeight * (2 * row + 1) / 12);
    return points;
}

// One of the two programs: how it is started, and its screen at rest.
struct Program
{
    std::string name;
    std::vector<std::string> argv;
    std::string home;
    std::vector<std::pair<int, int>> restingPoints;
    std::vector<long> restingColours;
    // Sound goes nowhere (SDL's dummy driver, OpenAL's null one), or to
    // what the system offers, as a player's start finds it.
    bool systemSound = false;

    pid_t Start() const
    {
        const pid_t pid = fork();
        if (pid == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            for (const char* variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
                setenv(variable, home.c_str(), 1);
            setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
            if (!systemSound) {
                setenv("SDL_AUDIODRIVER", "dummy", 1);
                setenv("ALSOFT_DRIVERS", "null", 1);
            }
            unsetenv("SDL_VIDEODRIVER");
            std::vector<char*> words;
            for (const std::string& word : argv)
                words.push_back(const_cast<char*>(word.c_str()));
            words.push_back(nullptr);
            execvp(words[0], words.data());
            _exit(127);
        }
        return pid;
    }
};

// Ends the program and waits for the white desktop.
void End(pid_t pid, Desktop& desktop)
{
    kill(pid, SIGTERM);
    for (int i = 0; i < 10000; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    for (int i = 0; i < 5000 && desktop.Pixel(kScreenWidth / 2, kScreenHeight / 2) != kWhite; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Seconds since the start until the condition holds; negative past the
// longest wait.
double SecondsUntil(Clock::time_point start, const std::function<bool()>& holds)
{
    while (Clock::now() - start < kLongest) {
        if (holds())
            return std::chrono::duration<double>(Clock::now() - start).count();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return -1;
}

bool AnyNotWhite(Desktop& desktop, const std::vector<std::pair<int, int>>& points)
{
    for (const auto& [px, py] : points)
        if (desktop.Pixel(px, py) != kWhite)
            return true;
    return false;
}

// Where a first frame is looked for: few points, so that looking costs the
// programs little of the machine, spread so that a window anywhere on the
// screen covers one.
std::vector<std::pair<int, int>> FirstFramePoints()
{
    return {{kScreenWidth / 2, kScreenHeight / 2},
            {kScreenWidth / 4, kScreenHeight / 4},
            {3 * kScreenWidth / 4, kScreenHeight / 4},
            {kScreenWidth / 4, 3 * kScreenHeight / 4},
            {3 * kScreenWidth / 4, 3 * kScreenHeight / 4}};
}

// Learns the program's screen at rest; false when it showed none.
bool LearnRest(Program& program, Desktop& desktop)
{
    const std::vector<std::pair<int, int>> grid = Grid();
    const auto start = Clock::now();
    const pid_t pid = program.Start();
    const bool shown = SecondsUntil(start, [&] { return AnyNotWhite(desktop, grid); }) >= 0;
    std::vector<std::vector<long>> looks;
    for (int look = 0; shown && look < 3; ++look) {
        std::this_thread::sleep_for(std::chrono::seconds(look == 0 ? 8 : 1));
        looks.emplace_back();
        for (const auto& [px, py] : grid)
            looks.back().push_back(desktop.Pixel(px, py));
    }
    End(pid, desktop);
    program.restingPoints.clear();
    program.restingColours.clear();
    for (size_t i = 0; shown && i < grid.size(); ++i)
        if (looks[0][i] >= 0 && looks[0][i] != kWhite && looks[0][i] == looks[1][i] &&
            looks[1][i] == looks[2][i]) {
            program.restingPoints.push_back(grid[i]);
            program.restingColours.push_back(looks[0][i]);
        }
    return !program.restingPoints.empty();
}

// The seconds one start of a program took to each mark; negative when it did
// not come.
struct Marks
{
    double firstFrame = -1;
    // The first frame on its way from the first to the resting screen: the
    // first change at a probe whose first and resting colours differ (the
    // title screen's fade-in begins, its pictures all loaded); the first
    // frame itself when the first screen is the resting one.
    double firstScreen = -1;
    double rest = -1;
};

Marks StartOnce(const Program& program, Desktop& desktop)
{
    const std::vector<std::pair<int, int>> points = FirstFramePoints();
    const std::vector<std::pair<int, int>>& resting = program.restingPoints;
    Marks marks;
    const auto start = Clock::now();
    const pid_t pid = program.Start();
    marks.firstFrame = SecondsUntil(start, [&] { return AnyNotWhite(desktop, points); });
    std::vector<long> first;
    for (const auto& [px, py] : resting)
        first.push_back(desktop.Pixel(px, py));
    const auto onItsWay = [&] {
        bool moving = false, still = true;
        for (size_t i = 0; i < resting.size(); ++i)
            if (first[i] != program.restingColours[i]) {
                still = false;
                moving = moving || desktop.Pixel(resting[i].first, resting[i].second) != first[i];
            }
        return moving || still;
    };
    if (marks.firstFrame >= 0)
        marks.firstScreen = SecondsUntil(start, onItsWay);
    const auto atRest = [&] {
        for (size_t i = 0; i < resting.size(); ++i)
            if (desktop.Pixel(resting[i].first, resting[i].second) != program.restingColours[i])
                return false;
        return true;
    };
    if (marks.firstScreen >= 0)
        marks.rest = SecondsUntil(start, atRest);
    End(pid, desktop);
    return marks;
}

void ReportRatios(benchmark::State& state, const std::string& name, const std::vector<double>& side,
                  const std::vector<double>& baseline)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < side.size() && i < baseline.size(); ++i)
        ratios.push_back(side[i] / baseline[i]);
    state.counters[name] = bench::Interleaved::Quantile(ratios, 0.5);
    state.counters[name + "_p25"] = bench::Interleaved::Quantile(ratios, 0.25);
    state.counters[name + "_p75"] = bench::Interleaved::Quantile(ratios, 0.75);
    const double baselineMedian = bench::Interleaved::Quantile(baseline, 0.5);
    state.counters[name + "_of_medians"] =
        baselineMedian > 0 ? bench::Interleaved::Quantile(side, 0.5) / baselineMedian : 0;
}

void BM_StartUpAgainstLove(benchmark::State& state)
{
    if (std::system("command -v love >/dev/null 2>&1") != 0) {
        state.SkipWithError("the love program is not installed");
        return;
    }
    Desktop desktop;
    if (!desktop.x) {
        state.SkipWithError("no X server");
        return;
    }
    const bench::ProgramFolder folder("bench_start_up", "", false);
    Program game{"game", {folder.Root() + "/VMR4"}, folder.Root() + "/home", {}, {}};
    std::filesystem::create_directories(folder.Root() + "/love_home");
    Program window{"love window",
                   {"love", std::string(QL_BENCH_SOURCE_DIR) + "/love_window"},
                   folder.Root() + "/love_home",
                   {},
                   {}};
    Program picture{"love picture",
                    {"love", std::string(QL_BENCH_SOURCE_DIR) + "/love_picture",
                     std::string(QL_BENCH_SOURCE_DIR) + "/../docs/title.png"},
                    folder.Root() + "/love_home",
                    {},
                    {}};
    game.systemSound = window.systemSound = picture.systemSound = state.range(0) != 0;
    if (!LearnRest(game, desktop) || !LearnRest(window, desktop) || !LearnRest(picture, desktop)) {
        state.SkipWithError("a program showed no screen at rest");
        return;
    }
    std::vector<Marks> gameMarks, windowMarks, pictureMarks;
    bool failed = false;
    int loveTurns = 0;
    for (auto _ : state) {
        const auto start = [&](const Program& program, std::vector<Marks>& kept) {
            const Marks marks = StartOnce(program, desktop);
            failed = failed || marks.rest < 0;
            kept.push_back(marks);
            return marks.rest < 0 ? -1.0 : marks.firstFrame;
        };
        // The two LOVE programs as one side, which of them goes first
        // alternating too.
        const auto love = [&] {
            const bool windowFirst = loveTurns++ % 2 == 0;
            double first = start(windowFirst ? window : picture, windowFirst ? windowMarks : pictureMarks);
            double second = start(windowFirst ? picture : window, windowFirst ? pictureMarks : windowMarks);
            return first < 0 || second < 0 ? -1.0 : windowFirst ? first : second;
        };
        bench::RunInterleaved([&] { return start(game, gameMarks); }, love, kRounds, kTimeLimit);
    }
    const std::size_t rounds = std::min({gameMarks.size(), windowMarks.size(), pictureMarks.size()});
    if (failed || rounds < 3) {
        state.SkipWithError("a program showed no first frame, or did not come to rest");
        return;
    }
    const auto seconds = [rounds](const std::vector<Marks>& marks, double Marks::*mark) {
        std::vector<double> values;
        for (std::size_t i = 0; i < rounds; ++i)
            values.push_back(marks[i].*mark);
        return values;
    };
    ReportRatios(state, "first_frame_ratio", seconds(gameMarks, &Marks::firstFrame),
                 seconds(windowMarks, &Marks::firstFrame));
    ReportRatios(state, "rest_ratio", seconds(gameMarks, &Marks::rest), seconds(pictureMarks, &Marks::rest));
    const auto median = [&](const std::vector<Marks>& marks, double Marks::*mark) {
        return bench::Interleaved::Quantile(seconds(marks, mark), 0.5);
    };
    state.counters["game_first_frame_s"] = median(gameMarks, &Marks::firstFrame);
    state.counters["love_first_frame_s"] = median(windowMarks, &Marks::firstFrame);
    state.counters["game_first_screen_s"] = median(gameMarks, &Marks::firstScreen);
    state.counters["game_rest_s"] = median(gameMarks, &Marks::rest);
    state.counters["love_picture_rest_s"] = median(pictureMarks, &Marks::rest);
    state.counters["game_resting_probes"] = double(game.restingPoints.size());
    state.counters["rounds"] = double(rounds);
}
BENCHMARK(BM_StartUpAgainstLove)
    ->ArgName("system_sound")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace
