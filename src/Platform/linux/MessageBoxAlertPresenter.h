#pragma once

// Alerts as Qt message boxes that do not block the event loop (the status menu and the
// shortcuts keep working while one is open). A box appears without taking the keyboard focus, so
// whatever has the focus keeps it; once the user clicks into it, it takes the focus and Return
// (its first button) or Esc answer it. A new alert with the title and text of one still shown
// takes its place instead of stacking on it (the one replaced is answered as closed). Boxes stay
// clear of the application's on-top windows (AlertPlacement). Each box deletes itself once
// answered. Main thread only.

#include "Platform/AlertPresenter.h"

#include <QPointer>
#include <vector>

class QMessageBox;

class MessageBoxAlertPresenter final : public AlertPresenter {
public:
    void present(const AlertRequest& request, ChoiceHandler onChoice) override;

private:
    // The box still shown with this title and text, if any.
    QMessageBox* shownAlike(const AlertRequest& request);

    std::vector<QPointer<QMessageBox>> shown_;
};
