#include "core/platform/format.h"
#include "core/platform/str.h"

#include "bench/interleaved.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>

// The engine string against the standard library's ways of doing the same
// work: sharing a text, walking it by character and formatting into it. Each
// pair takes turns batch by batch in the same run (bench/interleaved.h);
// "ratio" is the engine's thread CPU time over the standard library's, the
// rounds' median, "wall_ratio" the same in wall time, and each side's time
// per copy, character or formatted text is beside them.

namespace {

const char kName[] = "data/scenes/lighthouse/lighthouse_pr_lantern.png";

constexpr int kCopiesPerBatch = 1000000;

void StrCopyAgainstSharedStdString(benchmark::State& state)
{
    const QL50::str original(kName);
    const auto shared = std::make_shared<std::string>(kName);
    bench::CompareInTurns(
        state,
        [&] {
            for (int i = 0; i < kCopiesPerBatch; ++i) {
                QL50::str copy(original);
                benchmark::DoNotOptimize(copy);
            }
        },
        [&] {
            for (int i = 0; i < kCopiesPerBatch; ++i) {
                std::shared_ptr<std::string> copy(shared);
                benchmark::DoNotOptimize(copy);
            }
        },
        kCopiesPerBatch);
}

void BM_StrCopyAgainstSharedStdString(benchmark::State& state)
{
    StrCopyAgainstSharedStdString(state);
}
BENCHMARK(BM_StrCopyAgainstSharedStdString)->Iterations(1)->Unit(benchmark::kMillisecond);

// The standard library counts without atomic operations for as long as the
// process has only ever had one thread. The engine always runs several, so
// the same copies again once a second thread has existed: these are the
// figures that matter. They must stay registered after the pair above.
void StartASecondThread()
{
    static const bool started = [] {
        std::thread([] {}).join();
        return true;
    }();
    benchmark::DoNotOptimize(started);
}

void BM_StrCopyAgainstSharedStdStringMultiThreaded(benchmark::State& state)
{
    StartASecondThread();
    StrCopyAgainstSharedStdString(state);
}
BENCHMARK(BM_StrCopyAgainstSharedStdStringMultiThreaded)->Iterations(1)->Unit(benchmark::kMillisecond);

// Text of two-byte and three-byte letters with some ASCII between.
std::string NonAsciiText(int characters)
{
    const char* const pieces[] = {"\xC3\xA9", "t", "\xE2\x82\xAC", "\xC3\xBC", " "};
    std::string text;
    for (int i = 0; i < characters; ++i) {
        text += pieces[i % 5];
    }
    return text;
}

// The engine string's walk by index against the same walk over a
// std::string, decoding as it goes (the floor). A batch walks four million
// characters whatever the length, so that the time per character, which
// must not grow with the length, reads straight off each side.
constexpr int kCharactersPerBatch = 4000000;

void BM_StrCharAtLoopAgainstStdStringDecodeLoop(benchmark::State& state)
{
    const int characters = static_cast<int>(state.range(0));
    const int walks = kCharactersPerBatch / characters;
    QL50::str text(NonAsciiText(characters).c_str());
    const std::string plain = NonAsciiText(characters);
    bench::CompareInTurns(
        state,
        [&] {
            for (int walk = 0; walk < walks; ++walk) {
                unsigned sum = 0;
                for (int i = 0; i < characters; ++i) {
                    sum += text.CharAt(i);
                }
                benchmark::DoNotOptimize(sum);
            }
        },
        [&] {
            for (int walk = 0; walk < walks; ++walk) {
                unsigned sum = 0;
                for (const char* p = plain.c_str(); *p;) {
                    sum += QL50::DecodeUtf8(p);
                    const unsigned char lead = static_cast<unsigned char>(*p);
                    p += lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
                }
                benchmark::DoNotOptimize(sum);
            }
        },
        double(walks) * characters);
}
BENCHMARK(BM_StrCharAtLoopAgainstStdStringDecodeLoop)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

const char kFormat[] = "Loaded %s in %d ms (%.2f MB)";
const char kFormatName[] = "lighthouse_pr_lantern";

constexpr int kFormatsPerBatch = 50000;

// The baseline of the formatting pairs: snprintf into a buffer, then a
// std::string of the result.
template <class... Arguments> void SnprintfStdStrings(const char* format, Arguments... arguments)
{
    for (int i = 0; i < kFormatsPerBatch; ++i) {
        char buffer[4096];
        const int length = std::snprintf(buffer, sizeof buffer, format, arguments...);
        std::string result(buffer, static_cast<size_t>(length));
        benchmark::DoNotOptimize(result);
    }
}

void BM_StrPrintfAgainstSnprintfStdString(benchmark::State& state)
{
    bench::CompareInTurns(
        state,
        [] {
            for (int i = 0; i < kFormatsPerBatch; ++i) {
                QL50::str result = QL50::StrPrintf(kFormat, kFormatName, 125, 3.25);
                benchmark::DoNotOptimize(result);
            }
        },
        [] { SnprintfStdStrings(kFormat, kFormatName, 125, 3.25); }, kFormatsPerBatch);
}
BENCHMARK(BM_StrPrintfAgainstSnprintfStdString)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FormatAgainstSnprintfStdString(benchmark::State& state)
{
    const QL50::str format(kFormat);
    const QL50::str name(kFormatName);
    bench::CompareInTurns(
        state,
        [&] {
            for (int i = 0; i < kFormatsPerBatch; ++i) {
                QL50::str result = QL50::Format(format, name, 125, 3.25);
                benchmark::DoNotOptimize(result);
            }
        },
        [] { SnprintfStdStrings(kFormat, kFormatName, 125, 3.25); }, kFormatsPerBatch);
}
BENCHMARK(BM_FormatAgainstSnprintfStdString)->Iterations(1)->Unit(benchmark::kMillisecond);

// Positional directives render every argument as text.
void BM_FormatPositionalAgainstSnprintfStdString(benchmark::State& state)
{
    const QL50::str format("%1% scored %2% of %3%");
    const QL50::str name(kFormatName);
    bench::CompareInTurns(
        state,
        [&] {
            for (int i = 0; i < kFormatsPerBatch; ++i) {
                QL50::str result = QL50::Format(format, name, 17, 20);
                benchmark::DoNotOptimize(result);
            }
        },
        [] { SnprintfStdStrings("%s scored %d of %d", kFormatName, 17, 20); }, kFormatsPerBatch);
}
BENCHMARK(BM_FormatPositionalAgainstSnprintfStdString)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
