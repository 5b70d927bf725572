/*
 * Builds the message box and makes sure the caller's function runs at most once. A button click
 * and the end of the dialog are separate signals, and either may be the one that delivers the
 * answer.
 */
#include "Views/ModeEditor/CloudQuestion.h"

#include "Views/Kit/WindowAlert.h"

#include <QPushButton>

QMessageBox* makeCloudQuestion(const CloudUse& use, QWidget* parent,
                               std::function<void(bool agreed)> answered) {
    const QString what =
        use.kind == CloudUse::Kind::recordings
            ? QStringLiteral("Recordings made in this mode will be sent to %1 to be transcribed.")
            : QStringLiteral("Text dictated in this mode will be sent to %1 to be processed.");
    QMessageBox* question = makeWindowAlert(QMessageBox::Question, QStringLiteral("Use a cloud model?"),
                                            what.arg(use.providerName), parent);
    QPushButton* useCloud = question->addButton(QStringLiteral("Use Cloud Model"), QMessageBox::AcceptRole);
    question->setDefaultButton(question->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole));
    // One answer, however the question ends: a button, Esc or its window closed.
    auto answer = std::make_shared<std::function<void(bool)>>(std::move(answered));
    QObject::connect(question, &QMessageBox::buttonClicked, question,
                     [answer, useCloud](QAbstractButton* button) {
                         if (*answer) {
                             // The function is taken out before it is called, so if the callback
                             // itself ends the dialog, the finished handler finds it empty and
                             // stays silent.
                             std::exchange(*answer, nullptr)(button == useCloud);
                         }
                     });
    QObject::connect(question, &QMessageBox::finished, question, [answer] {
        if (*answer) {
            std::exchange(*answer, nullptr)(false);
        }
    });
    return question;
}
