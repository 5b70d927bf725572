// Alerts on the real X server of the test session (with its window manager): an alert leaves the
// keyboard focus where the user types, and takes it only once clicked; Return then answers the
// alert and reaches nothing behind it. These tests use the shared display's keyboard and mouse,
// so they run one at a time (see tests/CMakeLists.txt).

#include "Platform/linux/MessageBoxAlertPresenter.h"
#include "Platform/linux/XTestKeySink.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

constexpr int returnKey = 36;

bool clickAt(const QPoint& point) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
                   QStringLiteral("click"), QStringLiteral("1")});
    TestEnvironment::waitUntil([&] { return xdotool.state() == QProcess::NotRunning; }, 10s);
    return xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
}

QMessageBox* shownBox() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

TEST(MessageBoxAlertPresenterOnTheDesktop, AnAlertTakesTheKeysOnlyOnceClickedAndReturnAnswersIt) {
    if (qgetenv("DISPLAY").isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "needs the X display of the test session";
    }
    auto keys = XTestKeySink::create();
    ASSERT_TRUE(keys);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Where the user types"));
    auto* field = new QPlainTextEdit(&window);
    (new QVBoxLayout(&window))->addWidget(field);
    window.setGeometry(40, 60, 400, 300);
    window.show();
    window.activateWindow();
    field->setFocus();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] {
        if (!window.isActiveWindow()) {
            window.activateWindow();
        }
        return window.isActiveWindow() && field->hasFocus();
    }));

    MessageBoxAlertPresenter presenter;
    std::vector<int> answers;
    presenter.present(AlertRequest{AlertStyle::critical,
                                   QStringLiteral("Could not transcribe audio"),
                                   QStringLiteral("The service did not answer."),
                                   {QStringLiteral("OK")},
                                   false},
                      [&](int index) { answers.push_back(index); });
    QPointer<QMessageBox> box = shownBox();
    ASSERT_TRUE(box);
    ASSERT_TRUE(
        TestEnvironment::waitUntil([&] { return box->windowHandle() && box->windowHandle()->isExposed(); }));
    TestEnvironment::waitUntil([] { return false; }, 300ms);
    EXPECT_TRUE(window.isActiveWindow()) << "the alert did not take the focus as it appeared";

    // A click on the alert's text, away from its button.
    ASSERT_TRUE(clickAt(box->mapToGlobal(QPoint(box->width() / 2, 12))));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return box->isActiveWindow(); }, 10s));
    EXPECT_TRUE(answers.empty());
    ASSERT_TRUE(keys->postKey(returnKey, true));
    ASSERT_TRUE(keys->postKey(returnKey, false));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return box.isNull();
    }));
    EXPECT_EQ(answers, std::vector<int>{0});
    TestEnvironment::waitUntil([] { return false; }, 300ms);
    EXPECT_EQ(field->toPlainText(), QString()) << "Return reached only the alert";
}

} // namespace
