#include "core/platform/format.h"
#include "core/platform/str.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>

// The engine string against the standard library's ways of doing the same
// work: sharing a text, walking it by character and formatting into it.

namespace {

const char kName[] = "data/scenes/lighthouse/lighthouse_pr_lantern.png";

void BM_SharedStdStringCopy(benchmark::State& state)
{
    const auto original = std::make_shared<std::string>(kName);
    for (auto _ : state) {
        std::shared_ptr<std::string> copy(original);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_SharedStdStringCopy);

void BM_StrCopy(benchmark::State& state)
{
    const QL50::str original(kName);
    for (auto _ : state) {
        QL50::str copy(original);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_StrCopy);

// The standard library counts without atomic operations for as long as the
// process has only ever had one thread. The engine always runs several, so
// the same two copies again once a second thread has existed: these are the
// figures that matter. They must stay registered after the two above.
void StartASecondThread()
{
    static const bool started = [] {
        std::thread([] {}).join();
        return true;
    }();
    benchmark::DoNotOptimize(started);
}

void BM_SharedStdStringCopyMultiThreaded(benchmark::State& state)
{
    StartASecondThread();
    BM_SharedStdStringCopy(state);
}
BENCHMARK(BM_SharedStdStringCopyMultiThreaded);

void BM_StrCopyMultiThreaded(benchmark::State& state)
{
    StartASecondThread();
    BM_StrCopy(state);
}
BENCHMARK(BM_StrCopyMultiThreaded);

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

// Items are characters: the time per item must not grow with the length.
void BM_StrCharAtLoop(benchmark::State& state)
{
    const int characters = static_cast<int>(state.range(0));
    QL50::str text(NonAsciiText(characters).c_str());
    for (auto _ : state) {
        unsigned sum = 0;
        for (int i = 0; i < characters; ++i) {
            sum += text.CharAt(i);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * characters);
}
BENCHMARK(BM_StrCharAtLoop)->Arg(1000)->Arg(10000)->Arg(100000);

// The same walk over a std::string, decoding as it goes: the floor.
void BM_StdStringDecodeLoop(benchmark::State& state)
{
    const int characters = static_cast<int>(state.range(0));
    const std::string text = NonAsciiText(characters);
    for (auto _ : state) {
        unsigned sum = 0;
        for (const char* p = text.c_str(); *p;) {
            sum += QL50::DecodeUtf8(p);
            const unsigned char lead = static_cast<unsigned char>(*p);
            p += lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * characters);
}
BENCHMARK(BM_StdStringDecodeLoop)->Arg(1000)->Arg(10000)->Arg(100000);

const char kFormat[] = "Loaded %s in %d ms (%.2f MB)";
const char kFormatName[] = "lighthouse_pr_lantern";

void BM_SnprintfStdString(benchmark::State& state)
{
    for (auto _ : state) {
        char buffer[4096];
        const int length = std::snprintf(buffer, sizeof buffer, kFormat, kFormatName, 125, 3.25);
        std::string result(buffer, static_cast<size_t>(length));
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_SnprintfStdString);

void BM_StrPrintf(benchmark::State& state)
{
    for (auto _ : state) {
        QL50::str result = QL50::StrPrintf(kFormat, kFormatName, 125, 3.25);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_StrPrintf);

void BM_Format(benchmark::State& state)
{
    const QL50::str format(kFormat);
    const QL50::str name(kFormatName);
    for (auto _ : state) {
        QL50::str result = QL50::Format(format, name, 125, 3.25);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_Format);

// Positional directives render every argument as text.
void BM_SnprintfPositionalStdString(benchmark::State& state)
{
    for (auto _ : state) {
        char buffer[4096];
        const int length = std::snprintf(buffer, sizeof buffer, "%s scored %d of %d", kFormatName, 17, 20);
        std::string result(buffer, static_cast<size_t>(length));
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_SnprintfPositionalStdString);

void BM_FormatPositional(benchmark::State& state)
{
    const QL50::str format("%1% scored %2% of %3%");
    const QL50::str name(kFormatName);
    for (auto _ : state) {
        QL50::str result = QL50::Format(format, name, 17, 20);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_FormatPositional);

} // namespace
