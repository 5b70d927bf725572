/*
 * Joins a ShortcutRecorderView with a reset button, an info button and a message line below them.
 * The recorder's signals drive the row: a change clears the message and has the keyboard manager
 * update its shortcut descriptions, while a refusal puts its reason in the message line. A reset
 * runs the function given in the description and then has the recorder read the registry again.
 */
#include "Views/Settings/ShortcutRow.h"

#include "App/KeyboardManager.h"
#include "Views/Kit/InfoButtonView.h"
#include "Views/Kit/KitColors.h"
#include "Views/Kit/SettingsRow.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

ShortcutRow::ShortcutRow(KeyboardManager& keyboard, Description description,
                         std::vector<ShortcutRecorder::OtherShortcut> others, QWidget* parent)
    : QWidget(parent), keyboard_(keyboard),
      recorder_(new ShortcutRecorderView(keyboard.registry(), description.name, std::move(others))),
      reset_(new QPushButton(QStringLiteral("Reset"))), message_(new QLabel(this)) {
    reset_->setFlat(true);
    reset_->setToolTip(description.resetTooltip);
    reset_->setAccessibleName(QStringLiteral("Reset ") + description.title);
    // The reset function is copied into the handler, because the description is gone once the
    // constructor returns. It must run before refresh(), which shows what the registry holds at
    // that moment.
    connect(reset_, &QPushButton::clicked, this, [this, reset = description.reset] {
        reset();
        showMessage({});
        recorder_->refresh();
    });
    connect(recorder_, &ShortcutRecorderView::changed, this, [this] {
        showMessage({});
        keyboard_.updateShortcutDescriptions();
    });
    connect(recorder_, &ShortcutRecorderView::refused, this, &ShortcutRow::showMessage);
    // The recorder uses the button's accessible name for the shortcut itself, so the row's title
    // goes into the description.
    recorder_->button()->setAccessibleDescription(description.title);

    auto* controls = new QWidget;
    auto* controlsLayout = new QHBoxLayout(controls);
    controlsLayout->setContentsMargins(0, 0, 0, 0);
    controlsLayout->addStretch(1);
    controlsLayout->addWidget(reset_);
    controlsLayout->addWidget(recorder_);
    controlsLayout->addWidget(new InfoButtonView(description.infoText));
    controls->setMinimumWidth(250);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(
        SettingsRow::make({SettingsRow::label(description.title), SettingsRow::flexibleSpace, controls}));
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    message_->hide();
    layout->addWidget(message_);
}

void ShortcutRow::showMessage(const QString& message) {
    // The error colour is derived from the row's palette for each message, so a palette changed
    // since the last one is followed.
    QPalette colors = message_->palette();
    colors.setColor(QPalette::WindowText, KitColors::error(palette()));
    message_->setPalette(colors);
    message_->setText(message);
    // An empty message hides the label, which then takes no height under the row.
    message_->setVisible(!message.isEmpty());
}
