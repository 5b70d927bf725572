/*
 * Carries a benchmark's summary figures through the run's own counters, since a benchmark function
 * is given its state but not the reporter. reportSummaryRow writes two counters that share a
 * measure name; ReportRuns pairs them again by suffix, feeds the table and hands the base class
 * copies without them. Finalize prints the table once the base class has finished.
 */
#include "SummaryReporter.h"

#include <map>
#include <ostream>

namespace {

// A row travels as two counters of the run: "<measure>|ours" and "<measure>|baseline".
const std::string oursSuffix = "|ours";
const std::string baselineSuffix = "|baseline";

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

void reportSummaryRow(benchmark::State& state, const std::string& measure, double ours, double baseline) {
    state.counters[measure + oursSuffix] = ours;
    state.counters[measure + baselineSuffix] = baseline;
}

void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
    // The runs arrive const, so the counters are erased from a copy.
    std::vector<Run> shown = runs;
    for (Run& run : shown) {
        if (run.error_occurred) {
            if (run.run_type == Run::RT_Iteration) {
                table_.addSkipped(run.benchmark_name(), run.error_message);
            }
            continue;
        }
        for (const auto& [name, ours] : run.counters) {
            if (!endsWith(name, oursSuffix)) {
                continue;
            }
            const std::string measure = name.substr(0, name.size() - oursSuffix.size());
            const auto baseline = run.counters.find(measure + baselineSuffix);
            if (run.run_type == Run::RT_Iteration && baseline != run.counters.end()) {
                table_.add(measure, ours.value, baseline->second.value);
            }
        }
        // Runs after the loop over the counters, because erasing inside it would invalidate its
        // iterator. Aggregates lose these counters here too.
        std::erase_if(run.counters, [](const auto& counter) {
            return endsWith(counter.first, oursSuffix) || endsWith(counter.first, baselineSuffix);
        });
    }
    ConsoleReporter::ReportRuns(shown);
}

void SummaryReporter::Finalize() {
    ConsoleReporter::Finalize();
    if (!table_.empty()) {
        GetOutputStream() << '\n' << table_.render();
    }
}
