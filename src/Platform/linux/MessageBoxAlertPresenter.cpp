/*
 * Turns an alert request into a QMessageBox and its outcome into one call of the choice handler.
 * present() first looks for a visible twin through shownAlike(), then sets up window flags,
 * buttons and connections, and shows the box last. Since boxes delete themselves, shown_ holds
 * guarded pointers, and shownAlike() drops the stale ones on each call.
 */
#include "Platform/linux/MessageBoxAlertPresenter.h"

#include "Platform/linux/AlertKeyboardFocus.h"
#include "Platform/linux/AlertPlacement.h"

#include <QMessageBox>
#include <QPushButton>
#include <memory>
#include <vector>

namespace {
QMessageBox::Icon iconFor(AlertStyle style) {
    switch (style) {
    case AlertStyle::critical:
        return QMessageBox::Critical;
    case AlertStyle::warning:
        return QMessageBox::Warning;
    case AlertStyle::informational:
        break;
    }
    return QMessageBox::Information;
}
} // namespace

QMessageBox* MessageBoxAlertPresenter::shownAlike(const AlertRequest& request) {
    // A closed box is deleted later, from the event loop, so for a while it is hidden but not yet
    // null; both tests are needed to keep it from being matched.
    std::erase_if(shown_, [](const QPointer<QMessageBox>& box) { return box.isNull() || !box->isVisible(); });
    for (const QPointer<QMessageBox>& box : shown_) {
        if (box->text() == request.messageText && box->informativeText() == request.informativeText) {
            return box.data();
        }
    }
    return nullptr;
}

void MessageBoxAlertPresenter::present(const AlertRequest& request, ChoiceHandler onChoice) {
    // Has to run before the new box joins shown_.
    QMessageBox* replaced = shownAlike(request);
    auto* box = new QMessageBox;
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    box->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    box->setWindowFlag(Qt::WindowStaysOnTopHint, request.floating);
    box->setWindowTitle(QStringLiteral("parlavinetto"));
    box->setIcon(iconFor(request.style));
    box->setTextFormat(Qt::PlainText);
    box->setText(request.messageText);
    box->setInformativeText(request.informativeText);
    auto buttons = std::make_shared<std::vector<QAbstractButton*>>();
    for (const QString& title : request.buttons) {
        QPushButton* button =
            box->addButton(title, buttons->empty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
        button->setFocusPolicy(Qt::NoFocus);
        buttons->push_back(button);
    }
    if (!buttons->empty()) {
        box->setDefaultButton(qobject_cast<QPushButton*>(buttons->front()));
    }
    // Exactly one answer: the clicked button, or -1 when the box is closed another way.
    auto answered = std::make_shared<bool>(false);
    // The flag is shared by both connections below. Clicking the second of two buttons calls
    // answer(1); the deletion that follows calls answer(-1), which finds the flag set and returns.
    const auto answer = [onChoice, answered](int index) {
        if (*answered) {
            return;
        }
        *answered = true;
        if (onChoice) {
            onChoice(index);
        }
    };
    QObject::connect(box, &QMessageBox::buttonClicked, box, [buttons, answer](QAbstractButton* clicked) {
        for (size_t index = 0; index < buttons->size(); ++index) {
            if ((*buttons)[index] == clicked) {
                answer(int(index));
                return;
            }
        }
        answer(-1);
    });
    QObject::connect(box, &QObject::destroyed, [answer] { answer(-1); });
    new AlertKeyboardFocus(*box);
    auto* placement = new AlertPlacement(*box);
    if (replaced) {
        // The new box takes over the old position, which is read before close() starts the
        // deletion of the old box. That deletion answers the old request with -1.
        box->adjustSize();
        box->move(replaced->pos());
        replaced->close();
    } else {
        placement->placeBeforeShowing();
    }
    shown_.emplace_back(box);
    box->show();
    if (request.floating) {
        box->raise();
    }
}
