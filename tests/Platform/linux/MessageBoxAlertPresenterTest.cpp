#include "Platform/linux/MessageBoxAlertPresenter.h"

#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

namespace {

QMessageBox* shownBox() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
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
    const Case cases[] = {{QStringLiteral("Delete"), 0}, {QStringLiteral("Cancel"), 1}, {QString(), -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        std::vector<int> answers;
        presenter.present(AlertRequest{AlertStyle::warning,
                                       QStringLiteral("Delete it?"),
                                       QStringLiteral("For good."),
                                       {QStringLiteral("Delete"), QStringLiteral("Cancel")},
                                       true},
                          [&](int index) { answers.push_back(index); });
        // `present` came back with the alert open: the event loop runs on (a timer still fires).
        QPointer<QMessageBox> box = shownBox();
        ASSERT_TRUE(box);
        EXPECT_TRUE(answers.empty());
        bool ticked = false;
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
        ASSERT_TRUE(TestEnvironment::waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return box.isNull();
        })) << "an answered alert goes away";
        EXPECT_EQ(answers, std::vector<int>{c.expected});
    }
}

} // namespace
