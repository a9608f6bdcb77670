// Replays a fuzz target's corpus: `fuzz_replay <target> <folders or files>...`
// sends every file named, and every file of the folders, through the target
// once, as libFuzzer would hand it over. A crash or a failed check ends the
// run like any test failure; an argument that names nothing fails too, so a
// corpus that went missing is noticed.
#include "tests/fuzz/replay_targets.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    using QL50::fuzz::kReplayTargets;
    const auto target = argc < 2 ? kReplayTargets.end()
                                 : std::find_if(kReplayTargets.begin(), kReplayTargets.end(),
                                                [&](const QL50::fuzz::ReplayTarget& each) {
                                                    return std::strcmp(each.name, argv[1]) == 0;
                                                });
    if (target == kReplayTargets.end()) {
        std::fprintf(stderr, "usage: %s <target> <folders or files>...\ntargets:", argv[0]);
        for (const QL50::fuzz::ReplayTarget& each : kReplayTargets)
            std::fprintf(stderr, " %s", each.name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    int replayed = 0;
    for (int i = 2; i < argc; ++i) {
        std::vector<fs::path> inputs;
        std::error_code error;
        if (fs::is_directory(argv[i], error)) {
            for (const fs::directory_entry& entry : fs::recursive_directory_iterator(argv[i])) {
                if (entry.is_regular_file()) {
                    inputs.push_back(entry.path());
                }
            }
            std::sort(inputs.begin(), inputs.end());
        } else if (fs::is_regular_file(argv[i], error)) {
            inputs.push_back(argv[i]);
        }
        if (inputs.empty()) {
            std::fprintf(stderr, "%s: no inputs\n", argv[i]);
            return 1;
        }
        for (const fs::path& input : inputs) {
            const std::vector<uint8_t> bytes = ReadBytes(input);
            // An empty vector's data may be null; libFuzzer never passes null.
            static const uint8_t kNothing = 0;
            target->run(bytes.empty() ? &kNothing : bytes.data(), bytes.size());
            ++replayed;
        }
    }
    std::printf("%d inputs replayed\n", replayed);
    return replayed > 0 ? 0 : 1;
}
