/*
 * Waits for a first dictation and reacts to it. The constructor reads the shortcut, lays out the
 * caps and texts, and subscribes to two application events, whose handlers are passed on to the
 * page's thread. A start event switches the texts through state_ and refreshTexts(); a completion
 * event starts the advance_ timer, whose timeout calls onComplete_. "skip this" and "Back" stop
 * that timer before they leave, so a pending advance cannot fire afterwards.
 */
#include "Views/Onboarding/DictationPage.h"

#include "Core/AppEvents.h"
#include "Views/Onboarding/KeyCapsView.h"
#include "Views/Onboarding/OnboardingKit.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

DictationPage::DictationPage(const OnboardingContext& context, std::function<void()> onComplete,
                             std::function<void()> onBack, QWidget* parent)
    : QWidget(parent), onComplete_(std::move(onComplete)) {
    // Read once: a shortcut changed while the page exists does not alter the caps. Without a
    // shortcut the list of caps is empty and the instruction points to the settings instead.
    const std::optional<KeyCombination> shortcut = context.toggleShortcut();
    hasShortcut_ = shortcut.has_value();
    keyCaps_ = new KeyCapsView(DictationPageState::keyCaps(shortcut));
    OnboardingPageLayout layout(this, state_.title(), state_.instruction(hasShortcut_));
    title_ = layout.titleLabel();
    instruction_ = layout.subtitleLabel();
    layout.add(keyCaps_, 12);

    auto* skipText = new QLabel(QStringLiteral("If you already know what you're doing, feel free to"));
    skipText->setTextFormat(Qt::PlainText);
    QPushButton* skip = OnboardingKit::linkButton(QStringLiteral("skip this"));
    QWidget* skipLine = OnboardingKit::centredRow({skipText, skip}, 4);
    layout.add(skipLine, 20);
    QPushButton* back = OnboardingKit::secondaryButton(QStringLiteral("Back"));
    layout.finish({back});

    // The first dictation's text lands in this window when it has the focus: a space typed into
    // it must not press "Back" or "skip this".
    setFocusPolicy(Qt::StrongFocus);

    advance_.setSingleShot(true);
    advance_.setInterval(advanceDelayMs);
    connect(&advance_, &QTimer::timeout, this, [this] { onComplete_(); });
    connect(skip, &QPushButton::clicked, this, [this] {
        // Skipping within the second after a completed dictation would otherwise call onComplete_
        // twice: now, and again when the timer runs out.
        advance_.stop();
        onComplete_();
    });
    connect(back, &QPushButton::clicked, this, [this, onBack = std::move(onBack)] {
        // A timer left running would move onboarding forward after the user went back.
        advance_.stop();
        onBack();
    });

    QPointer<DictationPage> guard(this);
    // Wraps a page method as an event handler. The event may arrive on another thread, so the
    // method is queued to the page's thread, where widgets may be touched, and runs after the
    // event's sender has carried on.
    const auto onMainThread = [guard](void (DictationPage::*handler)()) {
        return [guard, handler](const QVariant&) {
            QMetaObject::invokeMethod(
                guard.data(),
                [guard, handler] {
                    if (guard) {
                        (guard.data()->*handler)();
                    }
                },
                Qt::QueuedConnection);
        };
    };
    // Kept in a member so that the subscriptions last as long as the page and are released with
    // it.
    observations_.push_back(observeNotificationScoped(AppEvent::recordingStarted,
                                                      onMainThread(&DictationPage::recordingStarted)));
    observations_.push_back(observeNotificationScoped(AppEvent::recordingComplete,
                                                      onMainThread(&DictationPage::recordingComplete)));
}

void DictationPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    setFocus();
}

void DictationPage::recordingStarted() {
    state_.recordingStarted();
    refreshTexts();
    keyCaps_->pulse();
}

// The texts stay as the start left them, because state_ has no way back; another dictation simply
// pulses the caps again.
void DictationPage::recordingComplete() {
    keyCaps_->pulse();
    // A second completion before the first one's advance waits its own second.
    advance_.start();
}

void DictationPage::refreshTexts() {
    title_->setText(state_.title());
    setAccessibleName(state_.title());
    instruction_->setText(state_.instruction(hasShortcut_));
}
