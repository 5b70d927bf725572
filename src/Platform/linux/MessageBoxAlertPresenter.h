#pragma once

// Alerts as Qt message boxes.

#include "Platform/AlertPresenter.h"

class MessageBoxAlertPresenter final : public AlertPresenter {
public:
    int runModal(const AlertRequest& request) override;
};
