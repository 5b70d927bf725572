/*
 * Guards the two fixed lists of delay options and the lookup that turns a stored number of seconds
 * back into an option. An option carries an id, a label and a duration, and equality takes in more
 * than the id. The last test ties label and duration together by working out the seconds from the
 * words of the label.
 */
#include "Core/TimeDelay.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

TEST(TimeDelay, ListsKeepTheirIdsAndOnlyCopiesAreEqual) {
    const auto& first = TimeDelay::voiceModelActiveDelayOptions();
    const auto& again = TimeDelay::voiceModelActiveDelayOptions();
    ASSERT_EQ(first.size(), 8u);
    // Both calls must return the same list object. A list rebuilt with new ids on each call would
    // make an option kept from an earlier call unequal to its own entry.
    EXPECT_EQ(&first, &again);
    const TimeDelay copy = first[2];
    EXPECT_EQ(copy, again[2]);

    const auto& clipboard = TimeDelay::restoreClipboardDelayOptions();
    QSet<QUuid> ids;
    for (const auto* list : {&first, &clipboard}) {
        for (const TimeDelay& option : *list) {
            ids.insert(option.id);
        }
    }
    // The set drops duplicates, so an id shared between the lists, or repeated within one, would
    // lower the count.
    EXPECT_EQ(ids.size(), 16) << "no option of one list equals one of the other";

    // Both changed copies keep the original id, so these checks fail if equality compares ids
    // alone.
    TimeDelay relabelled = copy;
    relabelled.label = QStringLiteral("sixty seconds");
    TimeDelay longer = copy;
    longer.duration = 61;
    EXPECT_NE(relabelled, copy);
    EXPECT_NE(longer, copy);
    // Hashed containers need equal values to have equal hashes, or lookups would miss them.
    EXPECT_EQ(qHash(copy), qHash(first[2]));
}

TEST(TimeDelay, StoredNumbersMatchOnlyExactly) {
    struct Case {
        const std::vector<TimeDelay>& options;
        double stored;
        const char* label; // nullptr: no option
    };
    const auto& voice = TimeDelay::voiceModelActiveDelayOptions();
    const auto& clipboard = TimeDelay::restoreClipboardDelayOptions();
    const Case cases[] = {
        {clipboard, 0.3, "300 milliseconds"},
        {clipboard, 0.25, nullptr},
        {clipboard, 0.75, "750 milliseconds"},
        {clipboard, 0.7500000001, nullptr},
        {clipboard, 5, "5 seconds"},
        {voice, 60, "1 minute"},
        {voice, 60.000001, nullptr},
        {voice, 3600, "1 hour"},
        {voice, 45, nullptr},
    };
    for (const Case& c : cases) {
        const auto found = TimeDelay::matching(c.options, c.stored);
        if (c.label == nullptr) {
            EXPECT_FALSE(found) << c.stored;
        } else {
            // An assertion that ends the test is needed here, because the result is dereferenced
            // next.
            ASSERT_TRUE(found) << c.stored;
            EXPECT_EQ(found->label, QString::fromUtf8(c.label));
        }
    }
}

// A label says what choosing the option stores: "<number> <unit>".
TEST(TimeDelay, EveryLabelNamesTheDurationItStores) {
    const std::pair<QString, double> units[] = {{QStringLiteral("millisecond"), 0.001},
                                                {QStringLiteral("second"), 1},
                                                {QStringLiteral("minute"), 60},
                                                {QStringLiteral("hour"), 3600}};
    for (const auto* list :
         {&TimeDelay::voiceModelActiveDelayOptions(), &TimeDelay::restoreClipboardDelayOptions()}) {
        for (const TimeDelay& option : *list) {
            const QStringList words = option.label.split(u' ');
            ASSERT_EQ(words.size(), 2) << option.label.toStdString();
            bool isNumber = false;
            const double count = words[0].toDouble(&isNumber);
            ASSERT_TRUE(isNumber) << option.label.toStdString();
            QString unit = words[1];
            // Labels use the singular for one and the plural otherwise, so "seconds" is cut to
            // "second" to match the table.
            if (unit.endsWith(u's')) {
                unit.chop(1);
            }
            // Stays empty when the unit isn't in the table, so an unknown word fails the test and
            // isn't taken for zero seconds.
            std::optional<double> seconds;
            for (const auto& [name, factor] : units) {
                if (name == unit) {
                    seconds = count * factor;
                }
            }
            ASSERT_TRUE(seconds) << option.label.toStdString();
            // Multiplying by 0.001 can round in the last digits, as 300 times 0.001 may against
            // 0.3, so the comparison allows a few units of rounding.
            EXPECT_DOUBLE_EQ(*seconds, option.duration) << option.label.toStdString();
        }
    }
}

} // namespace
