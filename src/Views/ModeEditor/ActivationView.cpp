/*
 * Shows a mode's activation entries and switches its header between two add buttons and one open
 * picker or field. The working copy holds the data: a remove button changes it there, and its
 * changed signal leads back to showChips, which rebuilds the chips from the mode. The display
 * state is separate from this and governs only the header.
 */
#include "Views/ModeEditor/ActivationView.h"

#include "Context/ContextServices.h"
#include "Views/Kit/InfoButtonView.h"
#include "Views/Kit/LayoutRows.h"
#include "Views/Kit/SymbolButton.h"
#include "Views/ModeEditor/ActivationChipView.h"
#include "Views/ModeEditor/AppSelectionPicker.h"
#include "Views/ModeEditor/FlowLayout.h"
#include "Views/ModeEditor/ModeWorkingCopy.h"
#include "Views/ModeEditor/SiteSelectionField.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int pickerWidth = 200;
} // namespace

ActivationView::ActivationView(ModeWorkingCopy& mode, QWidget* parent)
    : QWidget(parent), mode_(mode), controls_(new QHBoxLayout),
      addApps_(new QPushButton(tr("Add Apps"), this)), addSites_(new QPushButton(tr("Add Sites"), this)),
      back_(new QPushButton(tr("Back"), this)), chipRow_(new QWidget(this)),
      chipLayout_(new FlowLayout(chipRow_)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* header = new QHBoxLayout;
    header->addWidget(new QLabel(tr("Activate when using"), this));
    header->addStretch(1);
    controls_->setContentsMargins(0, 0, 0, 0);
    controls_->addWidget(addApps_);
    controls_->addWidget(addSites_);
    controls_->addWidget(back_);
    header->addLayout(controls_);
    header->addWidget(
        new InfoButtonView(tr("If one of the selected applications are focused when starting a "
                              "recording, parlavinetto will automatically change to this mode."),
                           this));
    layout->addLayout(header);
    layout->addWidget(chipRow_);

    connect(addApps_, &QPushButton::clicked, this, [this] { setDisplayState(DisplayState::app); });
    connect(addSites_, &QPushButton::clicked, this, [this] { setDisplayState(DisplayState::site); });
    connect(back_, &QPushButton::clicked, this, [this] { setDisplayState(DisplayState::none); });
    // The signal covers later changes only, so the constructor also calls showChips itself for the
    // entries the mode already has.
    connect(&mode_, &ModeWorkingCopy::changed, this, &ActivationView::showChips);
    setDisplayState(DisplayState::none);
    showChips();
}

// Destroys the current picker and field at once, even when the state stays the same, so it must
// not be called from a signal that one of them is still emitting. The three header buttons that
// call it live as long as the view. Pointers got from picker() or siteField() are invalid
// afterwards.
void ActivationView::setDisplayState(DisplayState state) {
    displayState_ = state;
    // The picker and the field start anew each time their state is entered.
    delete picker_;
    picker_ = nullptr;
    delete siteField_;
    siteField_ = nullptr;
    if (state == DisplayState::app) {
        picker_ = new AppSelectionPicker(mode_, sharedWorkspace(), this);
        picker_->setFixedWidth(pickerWidth);
        // Index 0 puts the picker before the buttons, of which only "Back" is visible in this
        // state.
        controls_->insertWidget(0, picker_, 0, Qt::AlignTop);
    } else if (state == DisplayState::site) {
        siteField_ = new SiteSelectionField(mode_, this);
        siteField_->setFixedWidth(pickerWidth);
        controls_->insertWidget(0, siteField_, 0, Qt::AlignTop);
    }
    addApps_->setVisible(state == DisplayState::none);
    addSites_->setVisible(state == DisplayState::none);
    back_->setVisible(state != DisplayState::none);
    if (siteField_) {
        // Shown first: a hidden field takes no focus, and typing would go to the button pressed.
        siteField_->show();
        siteField_->field()->setFocus(Qt::OtherFocusReason);
    }
}

QAbstractButton* ActivationView::removeButton(std::size_t chip) const {
    return chip < removeButtons_.size() ? removeButtons_[chip] : nullptr;
}

void ActivationView::showChips() {
    std::vector<ActivationChip> chips = ActivationEntries::chips(mode_.mode());
    // This comes before the early return because a mode without entries matches the initial empty
    // chips_ and would otherwise leave the empty row visible.
    chipRow_->setVisible(!chips.empty());
    // Changes to other parts of the mode may arrive here too; equal chips keep their widgets.
    if (chips == chips_ && removeButtons_.size() == chips.size()) {
        return;
    }
    chips_ = std::move(chips);
    // The rebuild can be started by a click on one of the chips it replaces, so that chip's button
    // must not be destroyed on the spot.
    removeRowsLater(chipLayout_);
    removeButtons_.clear();
    for (const ActivationChip& chip : chips_) {
        auto* view = new ActivationChipView(chip.text, chipRow_);
        // The handler holds its own copy of the chip, since chips_ is replaced at the next
        // rebuild. It removes by kind and text, not by position.
        connect(view->removeButton(), &QAbstractButton::clicked, this,
                [this, chip] { mode_.change([&chip](Mode& m) { ActivationEntries::remove(m, chip); }); });
        chipLayout_->addWidget(view);
        // Kept in step with chips_, so one position names both a chip and its button.
        removeButtons_.push_back(view->removeButton());
    }
}
