#include "Views/ModeEditor/PromptExamplesEditing.h"

#include <gtest/gtest.h>

namespace {

using namespace PromptExamplesEditing;

QStringList inputs(const Mode& mode) {
    QStringList result;
    for (const PromptExample& example : mode.promptExamples) {
        result.append(example.input);
    }
    return result;
}

TEST(PromptExamplesEditingTest, NewAndDuplicatedExamplesGoToTheFrontWithIdsOfTheirOwn) {
    Mode mode;
    mode.promptExamples = {PromptExample(QStringLiteral("one"), QStringLiteral("1")),
                           PromptExample(QStringLiteral("two"), QStringLiteral("2")),
                           PromptExample(QStringLiteral("three"), QStringLiteral("3"))};
    const QUuid third = mode.promptExamples[2].id;

    ASSERT_TRUE(duplicateExample(mode, third));
    EXPECT_EQ(inputs(mode), (QStringList{"three", "one", "two", "three"}));
    EXPECT_EQ(mode.promptExamples[0].output, "3");
    EXPECT_NE(mode.promptExamples[0].id, third);

    ASSERT_TRUE(
        setExampleTexts(mode, mode.promptExamples[0].id, QStringLiteral("copy"), QStringLiteral("c")));
    EXPECT_EQ(mode.promptExamples[3].input, "three") << "the source keeps its texts";

    addExample(mode);
    addExample(mode);
    ASSERT_EQ(mode.promptExamples.size(), 6u);
    EXPECT_TRUE(mode.promptExamples[0].input.isEmpty() && mode.promptExamples[0].output.isEmpty());
    EXPECT_NE(mode.promptExamples[0].id, mode.promptExamples[1].id);

    deleteExample(mode, third);
    EXPECT_EQ(inputs(mode), (QStringList{"", "", "copy", "one", "two"}));

    const QUuid unknown = QUuid::createUuid();
    EXPECT_FALSE(duplicateExample(mode, unknown));
    EXPECT_FALSE(setExampleTexts(mode, unknown, QStringLiteral("x"), QStringLiteral("y")));
    deleteExample(mode, unknown);
    EXPECT_EQ(mode.promptExamples.size(), 5u);
}

TEST(PromptExamplesEditingTest, ThePreviewIsTheStartOfTheInputOnOneLine) {
    const QString fifty = QString(50, u'a');
    const QString ellipsis = QStringLiteral("\u2026");
    const QString flag = QStringLiteral("\U0001F1E9\U0001F1EA"); // one character of two code points each
    const struct {
        QString input;
        QString shown;
    } cases[] = {
        {QString(), QString()},
        {QStringLiteral("Dear Ada"), QStringLiteral("Dear Ada")},
        {fifty, fifty},
        {fifty + QStringLiteral("b"), fifty + ellipsis},
        {flag.repeated(50), flag.repeated(50)},
        {flag.repeated(51), flag.repeated(50) + ellipsis},
        {QStringLiteral("e\u0301").repeated(60), QStringLiteral("e\u0301").repeated(50) + ellipsis},
        {QStringLiteral("first line\nsecond\tline"), QStringLiteral("first line second line")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        EXPECT_EQ(preview(c.input), c.shown);
    }
}

} // namespace
