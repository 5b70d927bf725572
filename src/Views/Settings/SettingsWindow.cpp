/*
 * Puts the settings view in a window of its own. The first present() sizes it and later ones leave
 * the size alone.
 */
#include "Views/Settings/SettingsWindow.h"

#include "Views/Kit/SettingsLabel.h"
#include "Views/Kit/WindowFit.h"

#include <QVBoxLayout>

SettingsWindow::SettingsWindow(SettingsContext context, QWidget* parent)
    : QWidget(parent, Qt::Window), view_(new SettingsView(std::move(context))) {
    setWindowTitle(QStringLiteral("Settings"));
    // No minimum of its own: the view's (its floor and what the page shown needs) holds.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
}

void SettingsWindow::present() {
    if (!placed_) {
        WindowFit::resizeToFit(this, wantedSize);
        placed_ = true;
    }
    show();
    raise();
    activateWindow();
    // A control that already has the focus keeps it, so presenting an open window does not take
    // the cursor out of a field; otherwise the keyboard starts at the selected tab's row.
    if (!focusWidget()) {
        if (SettingsLabel* selected = view_->sidebarRow(view_->selection().selectedTab().id)) {
            selected->setFocus(Qt::OtherFocusReason);
        }
    }
}
