// The attic's frames against the study's, measured in the same run and
// interleaved round by round: the program itself, run as a child process on
// SDL's offscreen video and dummy audio, started in one screen and ended
// after a number of frames, its CPU time (user and system) read from the
// child's usage. The CPU per frame is the difference of a long and a short
// run divided by the frames between, so that start-up cancels out.
//
// Each round measures the study (the baseline), the attic and every puzzle
// behind its cubes' faces, each screen as its own start surface, then the
// study again; each of the round's figures is divided by the mean of its
// two study runs, so that a machine that slows down or speeds up during
// the run weighs on both sides alike. The counters give, over the rounds,
// the median and the spread (largest less smallest) of the ratios
// attic / study and puzzles / study (the mean of the puzzles' ratios), and
// each puzzle's median ratio and spread. The goal is a ratio of at most 1.3.
//
// A puzzle that opens as a close-up over the attic (the twins) is measured
// where a player sees it: its own name as the start surface would only load
// it into the close-up slot and leave the window on the title screen. Its
// runs start in the attic, whose first frame opens the close-up (a scene
// script laid over the content for those runs), and both runs are longer by
// kCloseUpSettle frames, so that the attic's frames before the close-up has
// opened fall into the part that cancels out.
//
// Bounded in time: each child run ends by an alarm after kRunLimitSeconds
// (it then counts as not run cleanly), and no round starts once the budget
// has passed; the rounds taken are counted. The environment may ask for
// fewer rounds or a smaller budget: BENCH_ATTIC_ROUNDS, BENCH_ATTIC_BUDGET_S.
#include "program_folder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kShort = 60;
constexpr int kLong = 420;
// The attic appears and then zooms the close-up in, in time rather than in
// frames, so the faster the machine the more frames that takes: on a loaded
// machine it is done by frame 150, on a quiet one by frame 500.
constexpr int kCloseUpSettle = 600;
constexpr int kRounds = 5;
constexpr unsigned kRunLimitSeconds = 120;
constexpr double kBudgetSeconds = 1200.0;

// A positive number from the environment, else the default.
double FromEnvironment(const char* name, double fallback)
{
    const char* text = std::getenv(name);
    const double value = text != nullptr ? std::atof(text) : 0.0;
    return value > 0 ? value : fallback;
}

// The puzzles behind the attic's cubes' faces, as the scene script names
// them.
const std::vector<std::string> kPuzzles = {
    "mg_arrows",   "mg_circuit",   "mg_cards",     "mg_tangram",        "mg_waterpipes",
    "mg_counters", "mg_scrolling", "mg_molecule",  "mg_blocks",         "mg_dials",
    "mg_grid",     "mg_clockwork", "rg_viper_pit", "ag_similar_zoomin", "mg_spotdiff"};

// The puzzle among them that opens as a close-up over the attic, and the
// attic.
const char* const kCloseUp = "ag_similar_zoomin";
const char* const kAttic = "ho_attic";

// A folder to lay over the content in which the attic, once drawn, opens the
// close-up over itself: the sample's scene script, kept under another name,
// is run by one that adds the call to the attic's first-frame callback. An
// attic the script does not name ends the run with an error, so that the
// attic alone is never measured as the close-up.
class CloseUpOverlay
{
public:
    explicit CloseUpOverlay(const std::string& closeUp)
    {
        std::string pattern = "/tmp/bench_attic_closeup_XXXXXX";
        m_root = mkdtemp(pattern.data());
        const std::filesystem::path scripts = m_root / "scripts";
        std::filesystem::create_directories(scripts);
        std::filesystem::copy_file(std::filesystem::path(VMR4_CONTENT_DIR) / "scripts" /
                                       "global_lo_script.lua",
                                   scripts / "sample_lo_script.lua");
        std::ofstream(scripts / "global_lo_script.lua")
            << "local blocks = dofile(\"scripts/sample_lo_script.lua\")\n"
            << "local call = \"EnterArea('" << closeUp << "')\"\n"
            << "for _, item in ipairs(blocks[1].LogicalItems) do\n"
            << "  if item.item == \"" << kAttic << "\" then\n"
            << "    local before = item.lua_callback_on_first_render\n"
            << "    item.lua_callback_on_first_render = before and (before .. \"; \" .. call) or call\n"
            << "    return blocks\n"
            << "  end\n"
            << "end\n"
            << "error(\"the scene script names no " << kAttic << "\")\n";
    }
    ~CloseUpOverlay()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    CloseUpOverlay(const CloseUpOverlay&) = delete;
    CloseUpOverlay& operator=(const CloseUpOverlay&) = delete;

    std::string Path() const { return m_root.string(); }

private:
    std::filesystem::path m_root;
};

// CPU seconds per frame on the screen, start-up left out (and settle more
// frames before the part counted); negative when the program did not run it
// cleanly.
double PerFrame(const bench::ProgramFolder& program, const std::string& screen, int settle = 0)
{
    const std::vector<std::string> start = {"--start-surface=" + screen};
    const double longer = program.Run(settle + kLong, start, kRunLimitSeconds);
    const double shorter = program.Run(settle + kShort, start, kRunLimitSeconds);
    if (longer < 0 || shorter < 0)
        return -1.0;
    return (longer - shorter) / double(kLong - kShort);
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

double Spread(const std::vector<double>& values)
{
    if (values.empty())
        return 0.0;
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return *high - *low;
}

void BM_TheAtticsPuzzlesAgainstTheStudy(benchmark::State& state)
{
    // Each run a new player.
    const bench::ProgramFolder program("bench_attic_frames", "", true);
    const CloseUpOverlay overlay(kCloseUp);
    const bench::ProgramFolder closeUpProgram("bench_attic_frames", overlay.Path(), true);
    std::vector<double> studyFrames, atticRatios, puzzlesRatios;
    std::map<std::string, std::vector<double>> puzzleRatios;
    int leftOut = 0;
    const int rounds = int(FromEnvironment("BENCH_ATTIC_ROUNDS", kRounds));
    const double budget = FromEnvironment("BENCH_ATTIC_BUDGET_S", kBudgetSeconds);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto elapsed = [&start] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
        for (int round = 0; round < rounds && elapsed() < budget; ++round) {
            const double studyBefore = PerFrame(program, "ho_study");
            const double attic = PerFrame(program, kAttic);
            std::map<std::string, double> puzzles;
            for (const std::string& puzzle : kPuzzles)
                puzzles[puzzle] = puzzle == kCloseUp ? PerFrame(closeUpProgram, kAttic, kCloseUpSettle)
                                                     : PerFrame(program, puzzle);
            const double studyAfter = PerFrame(program, "ho_study");
            if (studyBefore <= 0 || studyAfter <= 0) {
                ++leftOut;
                continue;
            }
            const double study = (studyBefore + studyAfter) / 2.0;
            studyFrames.push_back(study);
            if (attic > 0)
                atticRatios.push_back(attic / study);
            else
                ++leftOut;
            double sum = 0;
            int measured = 0;
            for (const auto& [puzzle, cpu] : puzzles) {
                if (cpu <= 0) {
                    ++leftOut;
                    continue;
                }
                puzzleRatios[puzzle].push_back(cpu / study);
                sum += cpu / study;
                ++measured;
            }
            if (measured > 0)
                puzzlesRatios.push_back(sum / double(measured));
        }
        if (studyFrames.empty()) {
            state.SkipWithError("the program ran the study cleanly in no round");
            return;
        }
        state.SetIterationTime(Median(studyFrames));
    }
    state.counters["rounds"] = double(studyFrames.size());
    state.counters["left_out"] = leftOut;
    state.counters["study_us_median"] = Median(studyFrames) * 1e6;
    state.counters["attic_ratio_median"] = Median(atticRatios);
    state.counters["attic_ratio_spread"] = Spread(atticRatios);
    state.counters["puzzles_ratio_median"] = Median(puzzlesRatios);
    state.counters["puzzles_ratio_spread"] = Spread(puzzlesRatios);
    for (const auto& [puzzle, ratios] : puzzleRatios) {
        state.counters[puzzle + "_ratio"] = Median(ratios);
        state.counters[puzzle + "_ratio_spread"] = Spread(ratios);
    }
}

} // namespace

// One iteration holds every round: the rounds interleave the baseline with
// the screens, which separate benchmarks could not.
BENCHMARK(BM_TheAtticsPuzzlesAgainstTheStudy)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);
