/*
 * Collects pairs of costs per measure and lays them out as an aligned text table. Each pair is
 * filed with its own ratio; rendering reduces a row to medians and a spread, fits every column to
 * its widest cell, then appends the legend and the skipped benchmarks.
 */
#include "SummaryTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace {

// Sorts its own copy, so the row keeps its order. An even count averages the middle two: 1, 2, 4,
// 9 gives 3. Needs at least one value.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// Three significant digits, without an exponent for the sizes benchmarks report.
std::string figure(double value) {
    char text[32];
    const double magnitude = std::fabs(value);
    // 123.4 prints as 123, 12.34 as 12.3, 1.234 as 1.23 and 0.1234 as 0.123.
    const int decimals = magnitude >= 100 ? 0 : magnitude >= 10 ? 1 : magnitude >= 1 ? 2 : 3;
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string ratio(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

std::string padded(const std::string& text, size_t width, bool right) {
    // Compared first because an unsigned subtraction would wrap when the text is wider than the
    // column.
    const std::string fill(width > text.size() ? width - text.size() : 0, ' ');
    return right ? fill + text : text + fill;
}

} // namespace

void SummaryTable::add(const std::string& measure, double ours, double baseline) {
    auto row = std::find_if(rows_.begin(), rows_.end(), [&](const Row& r) { return r.measure == measure; });
    if (row == rows_.end()) {
        rows_.push_back({measure, {}, {}, {}});
        // push_back may move the rows, so the iterator is taken afresh.
        row = rows_.end() - 1;
    }
    row->ours.push_back(ours);
    row->baseline.push_back(baseline);
    row->ratios.push_back(baseline != 0 ? ours / baseline : NAN);
}

void SummaryTable::addSkipped(const std::string& benchmark, const std::string& reason) {
    // emplace leaves an existing entry alone, so a benchmark's first reason stays.
    skipped_.emplace(benchmark, reason);
}

std::string SummaryTable::render() const {
    const std::vector<std::string> header = {"measure", "ours", "baseline", "ratio", "spread", "runs"};
    std::vector<std::vector<std::string>> lines = {header};
    for (const Row& row : rows_) {
        const auto [lowest, highest] = std::minmax_element(row.ratios.begin(), row.ratios.end());
        // The ratio is not the quotient of the two medians: runs of 2 against 1 and 6 against 2
        // show 2.50, not 4 / 1.5.
        lines.push_back({row.measure, figure(median(row.ours)), figure(median(row.baseline)),
                         ratio(median(row.ratios)), ratio(*lowest) + "-" + ratio(*highest),
                         std::to_string(row.ratios.size())});
    }
    std::vector<size_t> widths(header.size(), 0);
    for (const auto& line : lines) {
        for (size_t column = 0; column < line.size(); ++column) {
            widths[column] = std::max(widths[column], line[column].size());
        }
    }
    std::ostringstream out;
    for (const auto& line : lines) {
        for (size_t column = 0; column < line.size(); ++column) {
            out << (column == 0 ? "" : "  ") << padded(line[column], widths[column], column > 0);
        }
        out << '\n';
    }
    if (!rows_.empty()) {
        out << "ratio: ours / baseline, the median of the runs; spread: the lowest and highest ratio of a "
               "run\n";
    }
    for (const auto& [benchmark, reason] : skipped_) {
        out << "not measured: " << benchmark << ": " << reason << '\n';
    }
    return out.str();
}
