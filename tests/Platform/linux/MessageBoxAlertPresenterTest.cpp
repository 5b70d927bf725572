/*
 * Drives the alert presenter inside one process with synthetic clicks, key presses and window
 * moves, and checks which answer comes back. Each test presents an alert, finds its message box
 * among the application's top-level widgets, holds it in a QPointer and then answers, replaces or
 * covers it. The callback receives the index of the button in the order of the request, or -1 when
 * the box was closed or replaced. An answered box is deleted a little later, so the tests wait for
 * the QPointer to clear before they go on.
 */
#include "Platform/linux/MessageBoxAlertPresenter.h"

#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Searches the application's own top-level widgets, because the presenter hands out no pointer to
// its box. Hidden boxes are skipped: one that was answered may still exist until its deferred
// deletion runs.
std::vector<QMessageBox*> shownBoxes() {
    std::vector<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
            boxes.push_back(box);
        }
    }
    return boxes;
}

// Null when no box is visible. With several open, the one returned depends on Qt's list order, so
// callers use it while a single box is shown.
QMessageBox* shownBox() {
    const auto boxes = shownBoxes();
    return boxes.empty() ? nullptr : boxes.front();
}

AlertRequest alert(const QString& title, const QString& text = QStringLiteral("Details.")) {
    return AlertRequest{AlertStyle::critical, title, text, {QStringLiteral("OK")}, false};
}

// The question whether to delete the recording, with its two buttons.
AlertRequest deleteRequest() {
    return AlertRequest{AlertStyle::warning,
                        QStringLiteral("Delete it?"),
                        QStringLiteral("For good."),
                        {QStringLiteral("Delete"), QStringLiteral("Cancel")},
                        true};
}

// Sends the pending deferred deletions on each poll, since `deleteLater` otherwise waits for
// control to return to a suitable event loop. The QPointer turns null once the box is really
// destroyed, which proves more than being hidden. False means the wait timed out.
bool waitUntilGone(const QPointer<QMessageBox>& box) {
    return TestEnvironment::waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return box.isNull();
    });
}

QAbstractButton* buttonTitled(QMessageBox& box, const QString& title) {
    for (QAbstractButton* button : box.buttons()) {
        if (button->text() == title) {
            return button;
        }
    }
    return nullptr;
}

TEST(MessageBoxAlertPresenter, AnAlertNeitherBlocksNorTakesTheFocusAndAnswersOnce) {
    MessageBoxAlertPresenter presenter;
    struct Case {
        QString answer; // the button clicked; empty: the box is closed
        int expected;
    };
    // The expected numbers follow the button order in `deleteRequest`: "Delete" is 0 and "Cancel"
    // is 1, while closing the box without a button gives -1.
    const Case cases[] = {{QStringLiteral("Delete"), 0}, {QStringLiteral("Cancel"), 1}, {QString(), -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        std::vector<int> answers;
        presenter.present(deleteRequest(), [&](int index) { answers.push_back(index); });
        // `present` came back with the alert open: the event loop runs on (a timer still fires).
        QPointer<QMessageBox> box = shownBox();
        ASSERT_TRUE(box);
        EXPECT_TRUE(answers.empty());
        bool ticked = false;
        // The timer can fire only if events are processed while the alert is still open. Together
        // with the null modal widget below, it shows that the alert runs no blocking loop and
        // locks no other window.
        QTimer::singleShot(0, [&] { ticked = true; });
        EXPECT_TRUE(TestEnvironment::waitUntil([&] { return ticked; }));
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        // That it keeps the focus where it was is the X server's to show (the end-to-end tests).
        EXPECT_TRUE(box->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        EXPECT_TRUE(box->testAttribute(Qt::WA_ShowWithoutActivating));
        EXPECT_EQ(box->text(), QStringLiteral("Delete it?"));

        if (c.answer.isEmpty()) {
            box->close();
        } else {
            QAbstractButton* button = buttonTitled(*box, c.answer);
            ASSERT_NE(button, nullptr);
            button->click();
        }
        ASSERT_TRUE(waitUntilGone(box)) << "an answered alert goes away";
        // Comparing the whole vector also catches a second answer, for example one from the click
        // and another from the close that follows it.
        EXPECT_EQ(answers, std::vector<int>{c.expected});
    }
}

TEST(MessageBoxAlertPresenter, AClickGivesTheAlertTheKeysThatAnswerIt) {
    MessageBoxAlertPresenter presenter;
    // With the buttons "Delete" and "Cancel", Return stands for the first (0), and Esc for the
    // cancelling one (1), not for a plain close (-1).
    const struct {
        const char* name;
        Qt::Key key;
        int expected;
    } cases[] = {{"Return", Qt::Key_Return, 0}, {"Esc", Qt::Key_Escape, 1}};
    for (const auto& [name, key, expected] : cases) {
        SCOPED_TRACE(name);
        std::vector<int> answers;
        presenter.present(deleteRequest(), [&](int index) { answers.push_back(index); });
        QPointer<QMessageBox> box = shownBox();
        ASSERT_TRUE(box);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        EXPECT_TRUE(box->windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus))
            << "not before the click";
        // The point lies near the top left corner of the box, away from the buttons, so the click
        // should change the focus flag without answering.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(10, 10));
        // The native window and the widget each keep their own flags, so both are checked. If the
        // widget's copy stayed behind, a later use of it could bring the old flag back.
        EXPECT_FALSE(box->windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
        EXPECT_FALSE(box->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        EXPECT_TRUE(answers.empty()) << "a click beside the buttons answers nothing";
        QTest::keyClick(box, key);
        ASSERT_TRUE(waitUntilGone(box));
        EXPECT_EQ(answers, std::vector<int>{expected});
    }
}

TEST(MessageBoxAlertPresenter, AnAlertLikeOneStillShownTakesItsPlace) {
    MessageBoxAlertPresenter presenter;
    std::vector<int> first;
    std::vector<int> second;
    presenter.present(alert(QStringLiteral("Recording stopped")), [&](int index) { first.push_back(index); });
    QPointer<QMessageBox> shown = shownBox();
    ASSERT_TRUE(shown);
    // Moves the first alert away from its initial place, so that a replacement put at the default
    // position would fail the comparison of positions below.
    shown->move(shown->pos() + QPoint(40, 30));
    const QPoint where = shown->pos();
    presenter.present(alert(QStringLiteral("Recording stopped")),
                      [&](int index) { second.push_back(index); });
    ASSERT_TRUE(waitUntilGone(shown));
    EXPECT_EQ(first, std::vector<int>{-1}) << "the alert replaced is answered as closed";
    // The first box is already destroyed here, so the single box left must be the replacement.
    ASSERT_EQ(shownBoxes().size(), 1u);
    QPointer<QMessageBox> replacement = shownBox();
    EXPECT_EQ(replacement->pos(), where) << "in the same place";

    // Another text, or another title, is another alert.
    presenter.present(alert(QStringLiteral("Recording stopped"), QStringLiteral("Other details.")), {});
    presenter.present(alert(QStringLiteral("Could not load Language model")), {});
    EXPECT_EQ(shownBoxes().size(), 3u);
    // The two different alerts have joined the replacement without closing it, so its callback has
    // not run yet.
    EXPECT_TRUE(second.empty());
    // The vector is a separate list of pointers, so closing boxes does not disturb the iteration
    // even though each one stops being visible.
    for (QMessageBox* box : shownBoxes()) {
        box->close();
    }
    ASSERT_TRUE(waitUntilGone(replacement));
    EXPECT_EQ(second, std::vector<int>{-1});
}

// A window of the application's own that stays above the others, as the recording window does.
class OnTopWindow {
public:
    explicit OnTopWindow(const QRect& geometry) {
        window_.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        window_.setGeometry(geometry);
        window_.show();
    }
    QWidget& widget() { return window_; }

private:
    QWidget window_;
};

TEST(MessageBoxAlertPresenter, NoOnTopWindowOfTheApplicationCoversAnAlert) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    MessageBoxAlertPresenter presenter;
    // A window 400 wide, centred and starting a fifth of the way down: on an available area 1000
    // high from 0, its top is at 200.
    OnTopWindow recording(QRect(screen.center().x() - 200, screen.top() + screen.height() / 5, 400, 300));
    presenter.present(alert(QStringLiteral("Recording stopped")), {});
    QPointer<QMessageBox> box = shownBox();
    ASSERT_TRUE(box);
    EXPECT_FALSE(box->frameGeometry().intersects(recording.widget().frameGeometry()))
        << "placed clear of it when shown";

    // The recording window grows over it, then moves over it.
    recording.widget().resize(400, box->frameGeometry().bottom() - recording.widget().y() + 20);
    EXPECT_TRUE(TestEnvironment::waitUntil(
        [&] { return !box->frameGeometry().intersects(recording.widget().frameGeometry()); }));
    // Surrounds the alert with a margin of 10 pixels on every side, so it has to leave its place
    // entirely to be clear again.
    recording.widget().setGeometry(box->frameGeometry().adjusted(-10, -10, 10, 10));
    EXPECT_TRUE(TestEnvironment::waitUntil(
        [&] { return !box->frameGeometry().intersects(recording.widget().frameGeometry()); }));
    EXPECT_TRUE(screen.contains(box->frameGeometry()));

    // With no room beside it, the alert stays above it instead.
    recording.widget().setGeometry(screen);
    EXPECT_TRUE(TestEnvironment::waitUntil(
        [&] { return box->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint); }));
    box->close();
    ASSERT_TRUE(waitUntilGone(box));
}

} // namespace
