#pragma once

// Alerts as Qt message boxes that do not block the event loop (the status menu and the
// shortcuts keep working while one is open) and never take the keyboard focus: they are answered
// with the mouse, and whatever has the focus keeps it. Each box deletes itself once answered.

#include "Platform/AlertPresenter.h"

class MessageBoxAlertPresenter final : public AlertPresenter {
public:
    void present(const AlertRequest& request, ChoiceHandler onChoice) override;
};
