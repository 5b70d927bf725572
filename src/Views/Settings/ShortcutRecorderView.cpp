/*
 * Turns a button into a key recorder by grabbing the keyboard and filtering the button's events
 * while recording_ is set. A key press goes from eventFilter() to keyPressed(), where the
 * ShortcutRecorder decides whether to wait, cancel, refuse, clear or record. An outcome other than
 * waiting ends the recording before a signal goes out, so listeners find the keyboard released.
 * The text shown is read from the registry at each refresh().
 */
#include "Views/Settings/ShortcutRecorderView.h"

#include <QHBoxLayout>
#include <QKeyEvent>

ShortcutRecorderView::ShortcutRecorderView(ShortcutRegistry& registry, const QString& name,
                                           std::vector<ShortcutRecorder::OtherShortcut> others,
                                           QWidget* parent)
    : QWidget(parent), registry_(registry), name_(name), recorder_(registry, name, std::move(others)),
      button_(new QPushButton(this)), clear_(new SymbolButton(QStringLiteral("xmark.circle.fill"),
                                                              QStringLiteral("Clear shortcut"), 14, this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(button_);
    layout->addWidget(clear_);
    button_->setCheckable(true);
    button_->setMinimumWidth(120);
    button_->installEventFilter(this);
    connect(button_, &QPushButton::clicked, this, [this] {
        if (recording_) {
            stopRecording();
        } else {
            startRecording();
        }
    });
    connect(clear_, &QAbstractButton::clicked, this, [this] {
        registry_.removeCombination(name_);
        refresh();
        Q_EMIT changed();
    });
    refresh();
}

QAbstractButton* ShortcutRecorderView::clearButton() const {
    return clear_;
}

void ShortcutRecorderView::refresh() {
    const auto combination = registry_.combination(name_);
    if (recording_) {
        button_->setText(QStringLiteral("Press a shortcut…"));
    } else {
        button_->setText(combination ? combination->displayText() : QStringLiteral("Record Shortcut"));
    }
    // The click has already toggled the checkable button by itself, so its state is set again from
    // recording_; a recording ended by a key or by losing focus unchecks it here too.
    button_->setChecked(recording_);
    button_->setAccessibleName(recording_ ? QStringLiteral("Press a shortcut") : button_->text());
    clear_->setVisible(combination.has_value() && !recording_);
}

void ShortcutRecorderView::startRecording() {
    recording_ = true;
    button_->setFocus(Qt::OtherFocusReason);
    // With the keyboard taken, no passive grab (ours or another program's) sees the chord first.
    button_->grabKeyboard();
    refresh();
}

void ShortcutRecorderView::stopRecording() {
    if (!recording_) {
        return;
    }
    // Cleared before the keyboard is released, so events that follow from the release pass through
    // eventFilter() as ordinary ones.
    recording_ = false;
    button_->releaseKeyboard();
    refresh();
}

void ShortcutRecorderView::keyPressed(const QKeyEvent* event) {
    // The keypad flag is dropped, so Ctrl with a keypad key is passed on with the modifier Ctrl
    // alone.
    const auto result = recorder_.keyPressed(
        {event->key(), event->modifiers() & ~Qt::KeypadModifier, event->nativeScanCode()});
    switch (result.outcome) {
    case ShortcutRecorder::Outcome::waiting:
        // The chord is not finished: the keyboard stays grabbed and the next press is judged in
        // turn.
        return;
    case ShortcutRecorder::Outcome::cancelled:
        stopRecording();
        return;
    case ShortcutRecorder::Outcome::refused:
        stopRecording();
        Q_EMIT refused(result.message);
        return;
    case ShortcutRecorder::Outcome::cleared:
    case ShortcutRecorder::Outcome::recorded:
        stopRecording();
        Q_EMIT changed();
        return;
    }
}

bool ShortcutRecorderView::eventFilter(QObject* watched, QEvent* event) {
    if (watched != button_ || !recording_) {
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        event->accept(); // every key is the recorder's while it records
        return true;
    case QEvent::KeyPress:
        keyPressed(static_cast<QKeyEvent*>(event));
        return true;
    // Releases are withheld as the presses are, so the button's own handling of Space does not act
    // on keys meant for the recorder.
    case QEvent::KeyRelease:
        return true;
    case QEvent::FocusOut:
        stopRecording();
        // Not consumed: the button must still handle its own loss of focus.
        return false;
    default:
        return QWidget::eventFilter(watched, event);
    }
}
