#pragma once

// The fifth onboarding page: a first dictation. It shows the stored dictation shortcut as key
// caps and waits for the user to press it: the texts change when a dictation starts, the caps
// pulse when it starts and when it completes, and one second after it completed the page moves
// on by itself. The page starts nothing itself; it listens to the dictation's events. "skip
// this" moves on at once, "Back" goes back. Main thread.

#include "Core/NotificationCenter.h"
#include "Views/Onboarding/DictationPageState.h"
#include "Views/Onboarding/OnboardingContext.h"

#include <QTimer>
#include <QWidget>
#include <functional>

class KeyCapsView;
class QLabel;

class DictationPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int advanceDelayMs = 1000;

    DictationPage(const OnboardingContext& context, std::function<void()> onComplete,
                  std::function<void()> onBack, QWidget* parent = nullptr);

    const DictationPageState& state() const { return state_; }
    KeyCapsView* keyCaps() const { return keyCaps_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* instructionLabel() const { return instruction_; }
    bool isAdvancePending() const { return advance_.isActive(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void recordingStarted();
    void recordingComplete();
    void refreshTexts();

    std::function<void()> onComplete_;
    DictationPageState state_;
    bool hasShortcut_;
    KeyCapsView* keyCaps_;
    QLabel* title_;
    QLabel* instruction_;
    QTimer advance_;
    std::vector<Observation> observations_;
};
