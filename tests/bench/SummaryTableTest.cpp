// The benchmarks' summary table: medians of each side, the median and the spread of the
// repetitions' own ratios, rows in the order they first came, and the benchmarks that measured
// nothing.

#include "SummaryTable.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> found;
    for (std::string word; in >> word;) {
        found.push_back(word);
    }
    return found;
}

std::vector<std::string> lines(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> found;
    for (std::string line; std::getline(in, line);) {
        found.push_back(line);
    }
    return found;
}

} // namespace

TEST(SummaryTable, EachRowShowsMediansAndTheMedianAndSpreadOfThePairedRatios) {
    SummaryTable table;
    // The ratio is the median of each run's own ratio, not the ratio of the medians: the second
    // row tells the two apart.
    table.add("start [ms]", 10, 5);
    table.add("memory [MB]", 100, 50);
    table.add("start [ms]", 30, 10);
    table.add("memory [MB]", 120, 40);
    table.add("start [ms]", 20, 10);
    table.add("memory [MB]", 90, 90);
    table.add("memory [MB]", 300, 100);

    const auto shown = lines(table.render());
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(words(shown[0]),
              (std::vector<std::string>{"measure", "ours", "baseline", "ratio", "spread", "runs"}));
    EXPECT_EQ(words(shown[1]),
              (std::vector<std::string>{"start", "[ms]", "20.0", "10.0", "2.00", "2.00-3.00", "3"}));
    // Four runs: the means of the middle two; ratios 2, 3, 1 and 3.
    EXPECT_EQ(words(shown[2]),
              (std::vector<std::string>{"memory", "[MB]", "110", "70.0", "2.50", "1.00-3.00", "4"}));
}

TEST(SummaryTable, NamesTheBenchmarksThatMeasuredNothing) {
    SummaryTable table;
    EXPECT_TRUE(table.empty());
    table.addSkipped("startUntilTheTrayMenuOpens", "needs the test session's display");
    EXPECT_FALSE(table.empty());
    EXPECT_NE(
        table.render().find("not measured: startUntilTheTrayMenuOpens: needs the test session's display"),
        std::string::npos);
}
