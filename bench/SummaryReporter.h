#pragma once

// The console report of a benchmark run, with the summary table at its end. A benchmark adds
// its rows with `reportSummaryRow`; the reporter takes them from every repetition's counters
// (aggregates such as means are ignored) and leaves them out of the per-benchmark lines.

#include "SummaryTable.h"

#include <benchmark/benchmark.h>
#include <string>

// One row for this repetition: `measure` names what is measured and its unit; `ours` and
// `baseline` are costs in that unit, measured in this repetition.
void reportSummaryRow(benchmark::State& state, const std::string& measure, double ours, double baseline);

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    SummaryTable table_;
};
