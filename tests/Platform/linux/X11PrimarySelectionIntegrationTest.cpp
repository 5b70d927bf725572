// The X11 PRIMARY selection of one process, against the session's X server: xclip owns the
// selection and serves its text.

#include "Platform/linux/X11PrimarySelection.h"
#include "support/TestEnvironment.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// The text is offered under the process id of xclip, so the same selection must be found for that
// id and refused for others.
TEST(X11PrimarySelectionIntegrationTest, TheTextIsReadOnlyForTheProcessThatOwnsIt) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        GTEST_SKIP() << "needs the X display of the test session";
    }
    const QString text = QStringLiteral("Grace Hopper — selected");
    QProcess owner;
    // `-quiet` keeps xclip in the foreground, so the id of this QProcess is the id of the
    // selection's owner. `-loops 20` lets it serve repeated requests, which the polling below
    // needs.
    owner.start(QStringLiteral("xclip"),
                {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("primary"),
                 QStringLiteral("-loops"), QStringLiteral("20")});
    ASSERT_TRUE(owner.waitForStarted(5000));
    owner.write(text.toUtf8());
    // xclip reads its input to the end before it takes the selection, so without this the text
    // would not be offered.
    owner.closeWriteChannel();

    std::optional<QString> read;
    TestEnvironment::waitUntil(
        [&] {
            read = X11PrimarySelection::textOwnedBy(owner.processId());
            return read.has_value();
        },
        10s);
    EXPECT_EQ(read, text);
    EXPECT_FALSE(X11PrimarySelection::textOwnedBy(owner.processId() + 100000)) << "another process";
    EXPECT_FALSE(X11PrimarySelection::textOwnedBy(-1));

    owner.kill();
    owner.waitForFinished(5000);
}

} // namespace
