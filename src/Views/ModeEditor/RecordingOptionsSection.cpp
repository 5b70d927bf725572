/*
 * Lays out a column of switches, each bound to one bool field of the mode, with the activation
 * editor below. When a switch is flipped, the page's rules apply the change and the result is
 * handed to the page's `choose`. In the other direction, redraw copies the page's mode into the
 * switches and decides whether the literal punctuation row shows.
 */
#include "Views/ModeEditor/RecordingOptionsSection.h"

#include "Views/Kit/InfoButtonView.h"
#include "Views/Kit/SettingsGroup.h"
#include "Views/Kit/SettingsRow.h"
#include "Views/Kit/SwitchButton.h"
#include "Views/Kit/SymbolView.h"
#include "Views/ModeEditor/ActivationView.h"
#include "Views/ModeEditor/ModeEditView.h"
#include "Views/ModeEditor/ModeEditorRows.h"

#include <QVBoxLayout>

using SettingsRow::flexibleSpace;

namespace {

const QString literalPunctuationInfo = QStringLiteral(
    "When enabled, only punctuation you dictate will be written. For example, say 'question mark' to have a "
    "'?' appear. \n\n Keep in mind this will remove any punctuation put into the result by the model. Words "
    "that are recognized include:\n\n• Period\n• Semicolon\n• Slash\n• Newline\n• Comma\n• Question mark\n• "
    "Exclamation mark\n• Dash");

} // namespace

RecordingOptionsSection::RecordingOptionsSection(ModeEditView& page, QWidget* parent)
    : QWidget(parent), page_(page) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Lets the code after the last addOption call reach the row it built, as addOption itself
    // returns the switch.
    QWidget* lastRow = nullptr;
    // Builds one option row. `field` is a pointer to member, so a single handler serves all the
    // switches: for `&Mode::diarize`, switching on runs `m.diarize = true`.
    const auto addOption = [&](const QString& title, const QString& info, bool Mode::*field,
                               bool experimental) -> SwitchButton* {
        auto* toggle = new SwitchButton(title);
        auto* row = new QWidget(this);
        auto* rowLayout = new QVBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(0);
        auto* infoButton = new InfoButtonView(info);
        rowLayout->addWidget(
            experimental
                ? SettingsRow::make(
                      {SettingsRow::label(title), experimentalMarker(), flexibleSpace, toggle, infoButton},
                      row)
                : SettingsRow::make({SettingsRow::label(title), flexibleSpace, toggle, infoButton}, row));
        rowLayout->addWidget(new RowDivider(row));
        layout->addWidget(row);
        // Captures `field` by value because the handler outlives this constructor, unlike
        // addOption's own captures by reference.
        connect(toggle, &SwitchButton::toggled, this, [this, field](bool on) {
            page_.choose(page_.rules().change(page_.mode(), [field, on](Mode& m) { m.*field = on; }));
        });
        lastRow = row;
        return toggle;
    };
    systemAudio_ =
        addOption(QStringLiteral("Record from system audio"),
                  QStringLiteral("If enabled, audio will be recorded from applications on your main "
                                 "display along with your Microphone."),
                  &Mode::useSystemAudio, false);
    identifySpeakers_ =
        addOption(QStringLiteral("Identify Speakers"),
                  QStringLiteral("If enabled, speakers will be identified in your recording.\n\n"
                                 "Note that this currently only works with the Nova 2 model"),
                  &Mode::diarize, false);
    realtime_ =
        addOption(QStringLiteral("Realtime"),
                  QStringLiteral("If enabled, results will appear as you record, processing still occurs "
                                 "at end on entire recording."),
                  &Mode::realtimeOutput, false);
    applicationContext_ =
        addOption(QStringLiteral("Use application context"),
                  QStringLiteral("If enabled, context from the screen will be added to the prompt."),
                  &Mode::contextFromActiveApplication, true);
    literalPunctuation_ = addOption(QStringLiteral("Literal punctuation (Deprecated)"),
                                    literalPunctuationInfo, &Mode::literalPunctuation, false);
    // Must directly follow the literal punctuation call; an option added in between would make
    // this the wrong row to hide.
    literalPunctuationRow_ = lastRow;
    layout->addWidget(new ActivationView(page_.workingCopy(), this));
    redraw();
}

bool RecordingOptionsSection::isShowingLiteralPunctuation() const {
    // isHidden reports the row's own flag, so the answer holds even while the page is not on
    // screen, where isVisible would be false.
    return !literalPunctuationRow_->isHidden();
}

void RecordingOptionsSection::redraw() {
    const Mode& mode = page_.mode();
    // The toggled handlers send a change to the page, so the switches are set through setQuietly;
    // otherwise a redraw could be taken for a choice by the user.
    ModeEditorRows::setQuietly(systemAudio_, mode.useSystemAudio);
    ModeEditorRows::setQuietly(identifySpeakers_, mode.diarize);
    ModeEditorRows::setQuietly(realtime_, mode.realtimeOutput);
    ModeEditorRows::setQuietly(applicationContext_, mode.contextFromActiveApplication);
    ModeEditorRows::setQuietly(literalPunctuation_, mode.literalPunctuation);
    // Once the option is off, its row disappears at the next redraw, and with it the switch that
    // could turn it on again here.
    literalPunctuationRow_->setHidden(!mode.literalPunctuation);
}
