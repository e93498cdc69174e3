#pragma once

#include <benchmark/benchmark.h>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace benchlists {

// The console's table, then a summary over each run's real time, by the run's name, so that a
// benchmark can print its figure as a ratio to a baseline of the same run.
class TimesReporter final : public benchmark::ConsoleReporter {
public:
    using Times = std::map<std::string, double>;

    explicit TimesReporter(std::function<void(const Times&)> summary)
        : m_summary{std::move(summary)} {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (!run.error_occurred) {
                m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        m_summary(m_times);
    }

private:
    std::function<void(const Times&)> m_summary;
    Times m_times;
};

} // namespace benchlists
