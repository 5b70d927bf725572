#pragma once

// The settings window: made once, on the first request, and kept for the life of the process;
// closing it only hides it, so the selected tab is still selected when it opens again. It opens
// at 750 by 900 or as large as its screen allows.

#include "Views/Settings/SettingsView.h"

#include <QWidget>

class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    explicit SettingsWindow(SettingsContext context, QWidget* parent = nullptr);

    SettingsView* view() const { return view_; }
    // Shows the window, or brings it to the front.
    void present();

    static constexpr QSize wantedSize{750, 900};

private:
    SettingsView* view_;
    bool placed_ = false;
};
