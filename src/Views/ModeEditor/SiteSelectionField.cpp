/*
 * Checks a typed website against the mode's list when Return is pressed, then either explains the
 * refusal or appends the site through the working copy.
 */
#include "Views/ModeEditor/SiteSelectionField.h"

#include "Views/ModeEditor/ActivationEntries.h"
#include "Views/ModeEditor/EditorLabels.h"
#include "Views/ModeEditor/ModeWorkingCopy.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

SiteSelectionField::SiteSelectionField(ModeWorkingCopy& mode, QWidget* parent)
    : QWidget(parent), mode_(mode), field_(new QLineEdit(this)), note_(EditorLabels::errorNote(this)) {
    field_->setPlaceholderText(tr("mail.example.com"));
    field_->setAccessibleName(tr("Website"));
    field_->setClearButtonEnabled(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(field_);
    layout->addWidget(note_);
    connect(field_, &QLineEdit::returnPressed, this, &SiteSelectionField::submit);
    // textEdited fires for typing but not for text set by code, so a note stays until the user
    // starts correcting the entry.
    connect(field_, &QLineEdit::textEdited, note_, &QLabel::hide);
}

void SiteSelectionField::submit() {
    const SiteAddition addition =
        ActivationEntries::siteAddition(mode_.mode().activationSites, field_->text());
    if (addition.outcome != SiteAddition::Outcome::added) {
        note_->setText(addition.message());
        note_->show();
        // With the refused entry selected, the next keystroke replaces it.
        field_->selectAll();
        return;
    }
    note_->hide();
    field_->clear();
    // Appends the site as siteAddition returned it, which may differ from the typed text.
    mode_.change([&addition](Mode& m) { m.activationSites.append(addition.site); });
}
