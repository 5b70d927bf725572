#include "Views/Recording/RecordingWindow.h"

#include "App/ApplicationState.h"
#include "App/WhisperState.h"
#include "Core/AppEvents.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QVBoxLayout>

RecordingWindow::RecordingWindow(WhisperState& whisperState, ApplicationState& applicationState,
                                 bool showChangeMode, std::function<void()> onToggle,
                                 std::function<void()> onCancel)
    : QWidget(nullptr,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      whisperState_(whisperState), applicationState_(applicationState), showChangeMode_(showChangeMode),
      toggleButton_(QStringLiteral("Stop")), cancelButton_(QStringLiteral("Cancel")) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QStringLiteral("parlavinetto recording"));
    setObjectName(QStringLiteral("RecordingWindow"));
    toggleButton_.setFocusPolicy(Qt::NoFocus);
    cancelButton_.setFocusPolicy(Qt::NoFocus);
    textLabel_.setWordWrap(true);
    textLabel_.setTextFormat(Qt::PlainText);
    textLabel_.setMinimumWidth(320);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(&stateLabel_);
    layout->addWidget(&textLabel_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(&cancelButton_);
    buttons->addWidget(&toggleButton_);
    layout->addLayout(buttons);

    connect(&toggleButton_, &QPushButton::clicked, this, [this, onToggle] {
        // While the cancel confirmation shows, this button lets the recording go on.
        if (applicationState_.displayState() == ApplicationState::DisplayState::cancelRecording) {
            postNotification(AppEvent::continueRecording);
        } else {
            onToggle();
        }
    });
    connect(&cancelButton_, &QPushButton::clicked, this, [onCancel] { onCancel(); });
    connect(&whisperState_, &WhisperState::currentStateChanged, this, &RecordingWindow::refresh);
    connect(&whisperState_, &WhisperState::resultTextChanged, this, &RecordingWindow::refresh);
    connect(&whisperState_, &WhisperState::preresultTextChanged, this, &RecordingWindow::refresh);
    connect(&whisperState_, &WhisperState::realtimeTextChanged, this, &RecordingWindow::refresh);
    connect(&applicationState_, &ApplicationState::displayStateChanged, this, &RecordingWindow::refresh);
    submitObservation_ = observeNotificationScoped(AppEvent::actionSubmit, [this](const QVariant&) {
        if (applicationState_.displayState() == ApplicationState::DisplayState::cancelRecording) {
            postNotification(AppEvent::cancelRecording);
        }
    });
    refresh();
}

void RecordingWindow::refresh() {
    if (applicationState_.displayState() == ApplicationState::DisplayState::cancelRecording) {
        stateLabel_.setText(QStringLiteral("Cancel this recording?"));
        toggleButton_.setText(QStringLiteral("Continue"));
        cancelButton_.setText(QStringLiteral("Cancel recording"));
        return;
    }
    const RecordingState state = whisperState_.currentState();
    const QString name = recordingStateName(state);
    stateLabel_.setText(name.left(1).toUpper() + name.mid(1));
    textLabel_.setText(shownText());
    toggleButton_.setText(state == RecordingState::recording ? QStringLiteral("Stop")
                                                             : QStringLiteral("Record"));
    cancelButton_.setText(QStringLiteral("Cancel"));
}

// While recording: the live rows of the local and stream-transcriber paths, or the cloud
// stream's confirmed text followed by its interim text. Afterwards the dictation's text.
QString RecordingWindow::shownText() const {
    if (whisperState_.currentState() != RecordingState::recording) {
        return whisperState_.resultText();
    }
    QStringList rows = whisperState_.realtimeText();
    rows.removeAll(QString());
    if (!rows.isEmpty()) {
        return rows.join(u'\n');
    }
    return whisperState_.streamedText().trimmed();
}

void RecordingWindow::present() {
    adjustSize();
    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen) {
        const QRect area = screen->availableGeometry();
        move(area.center().x() - width() / 2, area.top() + area.height() / 5);
    }
    show();
    raise();
}
