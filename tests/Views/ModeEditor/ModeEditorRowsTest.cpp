/*
 * Checks what refilling a mode editor pop-up does to the items it already shows. One combo box is
 * filled again and again through ModeEditorRows while two spies watch it, one for rows removed
 * from its model and one for index changes, which tells an untouched list from a rebuilt one. Each
 * case starts from the same two entries and then fills in a list that differs from them in one
 * respect.
 */
#include "Views/ModeEditor/ModeEditorRows.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using Entries = std::vector<std::pair<QString, QString>>;

QStringList texts(const QComboBox& popUp) {
    QStringList result;
    for (int index = 0; index < popUp.count(); ++index) {
        result.append(popUp.itemText(index));
    }
    return result;
}

// A redraw with the entries the pop-up already shows must leave its items alone (an open pop-up
// would lose its place), and still follow the current choice; other entries replace them.
TEST(ModeEditorRowsTest, FillReplacesTheEntriesOnlyWhenTheyDiffer) {
    QWidget parent;
    QComboBox* popUp = ModeEditorRows::popUp(QStringLiteral("Model"), &parent);
    const Entries entries{{QStringLiteral("Small"), QStringLiteral("small")},
                          {QStringLiteral("Large"), QStringLiteral("large")}};
    ModeEditorRows::fill(popUp, entries, QStringLiteral("small"));
    QSignalSpy removed(popUp->model(), &QAbstractItemModel::rowsRemoved);
    // Not cleared anywhere, so the zero at the end covers each fill from here on: moving the
    // current item from code must not look like a choice.
    QSignalSpy chosen(popUp, &QComboBox::currentIndexChanged);

    ModeEditorRows::fill(popUp, entries, QStringLiteral("large"));
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(popUp->currentIndex(), 1);
    EXPECT_EQ(chosen.count(), 0);

    struct Case {
        const char* what;
        Entries entries;
        QStringList shown;
    };
    const Case cases[] = {
        {"another name", {{"Small", "small"}, {"Large v3", "large"}}, {"Small", "Large v3"}},
        {"another id", {{"Small", "small"}, {"Large", "large-v3"}}, {"Small", "Large"}},
        {"one entry fewer", {{"Small", "small"}}, {"Small"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // Puts the base list back with index 1 current, so the next fill has to move the selection
        // to 0; the spy is cleared after it to drop removals that belong to this step.
        ModeEditorRows::fill(popUp, entries, QStringLiteral("large"));
        removed.clear();
        ModeEditorRows::fill(popUp, test.entries, QStringLiteral("small"));
        EXPECT_GT(removed.count(), 0);
        EXPECT_EQ(texts(*popUp), test.shown);
        // The texts alone cannot prove the "another id" case, which shows Small and Large as
        // before; only the id behind the last item tells large-v3 from large.
        EXPECT_EQ(ModeEditorRows::idAt(popUp, popUp->count() - 1), test.entries.back().second);
        EXPECT_EQ(popUp->currentIndex(), 0);
    }
    EXPECT_EQ(chosen.count(), 0);
}

} // namespace
