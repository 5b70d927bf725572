#pragma once

// "Activate when using": the applications and websites that switch a mode on, each change saved
// through the working copy. The header offers "Add Apps" and "Add Sites"; either shows its picker
// or field with a "Back" button. Under it every entry is a chip with a remove button, the
// applications first; the chips wrap onto more lines when the row is full. The installed
// applications are read from the context capture's workspace each time the picker is shown.
// Main thread.

#include "Views/ModeEditor/ActivationEntries.h"

#include <QWidget>
#include <vector>

class AppSelectionPicker;
class QAbstractButton;
class FlowLayout;
class ModeWorkingCopy;
class QHBoxLayout;
class QPushButton;
class SiteSelectionField;

class ActivationView : public QWidget {
    Q_OBJECT
public:
    enum class DisplayState { site, app, none };

    explicit ActivationView(ModeWorkingCopy& mode, QWidget* parent = nullptr);

    DisplayState displayState() const { return displayState_; }
    void setDisplayState(DisplayState state);

    QPushButton* addAppsButton() const { return addApps_; }
    QPushButton* addSitesButton() const { return addSites_; }
    QPushButton* backButton() const { return back_; }
    AppSelectionPicker* picker() const { return picker_; }
    SiteSelectionField* siteField() const { return siteField_; }
    QWidget* chipRow() const { return chipRow_; }
    const std::vector<ActivationChip>& shownChips() const { return chips_; }
    // The remove button of the chip at that position.
    QAbstractButton* removeButton(std::size_t chip) const;

private:
    void showChips();

    ModeWorkingCopy& mode_;
    DisplayState displayState_ = DisplayState::none;
    QHBoxLayout* controls_;
    QPushButton* addApps_;
    QPushButton* addSites_;
    QPushButton* back_;
    AppSelectionPicker* picker_ = nullptr;
    SiteSelectionField* siteField_ = nullptr;
    QWidget* chipRow_;
    FlowLayout* chipLayout_;
    std::vector<ActivationChip> chips_;
    std::vector<QAbstractButton*> removeButtons_;
};
