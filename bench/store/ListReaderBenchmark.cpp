// The list reader over one long line against the same number of bytes in ordinary lines, in
// the same run. Goal: a byte of a long line costs at most twice a byte of ordinary lines,
// however long the line, whether it is kept (a transmitter line) or passed over.

#include "bench/store/TimesReporter.h"
#include "data/TransmitterList.h"
#include "tests/support/RepeatedText.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

constexpr const char* header = "name;latitude;longitude;height;range\n";
constexpr const char* ordinaryLine = "Tryvasshogda;59 59 3;10 40 8;120;40\n";

// Reads the whole text; the count of transmitter lines, and the bytes of their names.
void readAll(benchmark::State& state, const std::string& pattern, const std::string& tail,
             std::int64_t lines) {
    const auto length = static_cast<std::uint64_t>(state.range(0)) << 20;
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        testsupport::RepeatedText text{header, pattern, length, tail};
        TransmitterList list{
            [&text](char* buffer, std::size_t room) { return text.read(buffer, room); }};
        TransmitterList::Fields fields;
        std::int64_t count = 0;
        while (list.nextFields(fields)) {
            benchmark::DoNotOptimize(fields[0].data());
            ++count;
        }
        if (list.error() != 0 || (lines >= 0 && count != lines)) {
            state.SkipWithError("the reader did not give the list's lines");
            break;
        }
        bytes += text.size();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_OrdinaryLines(benchmark::State& state) {
    readAll(state, ordinaryLine, "", -1);
}

// A name as long as the whole list: the line is kept and given whole.
void BM_OneLongTransmitterLine(benchmark::State& state) {
    readAll(state, "n", ";59 59 3;10 40 8;120;40\n", 1);
}

// A list saved with carriage returns only: after the header, one line of too many fields.
void BM_OneLongLineOfTooManyFields(benchmark::State& state) {
    std::string line{ordinaryLine};
    line.back() = '\r';
    readAll(state, line, "", 0);
}

BENCHMARK(BM_OrdinaryLines)->Arg(16)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OneLongTransmitterLine)
    ->Arg(16)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_OneLongLineOfTooManyFields)
    ->Arg(16)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Each long line's time per byte as a share of ordinary lines'.
void printRatios(const benchlists::TimesReporter::Times& times) {
    for (const char* size : {"16", "256"}) {
        const auto ordinary = times.find(std::string{"BM_OrdinaryLines/"} + size + "/real_time");
        if (ordinary == times.end()) {
            continue;
        }
        for (const char* name : {"BM_OneLongTransmitterLine", "BM_OneLongLineOfTooManyFields"}) {
            const auto found = times.find(std::string{name} + "/" + size + "/real_time");
            if (found != times.end()) {
                std::printf("%s over %s MiB: %.2f x ordinary lines (goal: at most 2)\n", name, size,
                            found->second / ordinary->second);
            }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchlists::TimesReporter reporter{printRatios};
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
