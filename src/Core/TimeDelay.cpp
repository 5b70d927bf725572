/*
 * Builds the two fixed lists of delay choices and looks options up by duration. Each list is a
 * function-local static, filled on first use and then handed out by reference, so the random ids
 * given at that moment hold for the rest of the process.
 */
#include "Core/TimeDelay.h"

#include <QHashFunctions>

namespace {

struct Row {
    const char* label;
    double duration;
};

// Each call draws new ids, so two lists built from the same rows would hold no equal options;
// hence each list is built only once.
std::vector<TimeDelay> build(std::initializer_list<Row> rows) {
    std::vector<TimeDelay> options;
    options.reserve(rows.size());
    for (const Row& row : rows) {
        options.push_back(TimeDelay{QUuid::createUuid(), QString::fromUtf8(row.label), row.duration});
    }
    return options;
}

} // namespace

const std::vector<TimeDelay>& TimeDelay::voiceModelActiveDelayOptions() {
    // Position matters as well as content: `defaultIndex` is 2, so the default here is 60 seconds,
    // and a row added or moved before it would change that.
    static const std::vector<TimeDelay> options = build({{"10 seconds", 10},
                                                         {"30 seconds", 30},
                                                         {"1 minute", 60},
                                                         {"2 minutes", 120},
                                                         {"5 minutes", 300},
                                                         {"10 minutes", 600},
                                                         {"30 minutes", 1800},
                                                         {"1 hour", 3600}});
    return options;
}

// The same index picks 0.75 seconds from this list.
const std::vector<TimeDelay>& TimeDelay::restoreClipboardDelayOptions() {
    // The first option has always stored 0.3, and its label says so.
    static const std::vector<TimeDelay> options = build({{"300 milliseconds", 0.3},
                                                         {"500 milliseconds", 0.5},
                                                         {"750 milliseconds", 0.75},
                                                         {"1 second", 1},
                                                         {"2 seconds", 2},
                                                         {"3 seconds", 3},
                                                         {"4 seconds", 4},
                                                         {"5 seconds", 5}});
    return options;
}

std::optional<TimeDelay> TimeDelay::matching(const std::vector<TimeDelay>& options, double seconds) {
    for (const TimeDelay& option : options) {
        // Exact comparison works for a duration stored as a double, since 0.3 read back is the
        // same value. Anything else finds nothing: among the model delays 300 gives "5 minutes",
        // but 45 gives none. A 0.3 that has passed through a float would not match either.
        if (option.duration == seconds) {
            return option;
        }
    }
    return std::nullopt;
}

size_t qHash(const TimeDelay& delay, size_t seed) {
    // Hashes the same three fields that equality compares, so equal options get equal hashes under
    // the same seed, as QHash and QSet require.
    return qHashMulti(seed, delay.id, delay.label, delay.duration);
}
