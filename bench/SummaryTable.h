#pragma once

// The table a benchmark run ends with: one row per measure of what a user waits for, our figure
// against its baseline, both measured in the same repetition and both costs in the row's unit
// (time or memory: lower is better). Each repetition adds one pair per row; the table shows the
// medians, the median of the repetitions' ratios (ours / baseline) and the spread of those ratios
// (lowest and highest).

#include <map>
#include <string>
#include <vector>

class SummaryTable {
public:
    void add(const std::string& measure, double ours, double baseline);
    // A benchmark that could not measure its rows, with the reason.
    void addSkipped(const std::string& benchmark, const std::string& reason);

    bool empty() const { return rows_.empty() && skipped_.empty(); }
    std::string render() const;

private:
    struct Row {
        std::string measure;
        std::vector<double> ours;
        std::vector<double> baseline;
        std::vector<double> ratios;
    };
    std::vector<Row> rows_;
    std::map<std::string, std::string> skipped_;
};
