#pragma once

// The content of the floating recording window, 600 wide, from top to bottom: a header (the
// quick mode switcher, the confirmation before a long recording is cancelled, the level wave,
// or the hint with the two shortcuts), a line saying so while the recording cannot be written to
// disk, the live text while the user speaks in a mode that asks for it, the result rendered from Markdown
// once the dictation has ended, and the bottom bar. It reads the managers and reports the user's choices only
// through the two callbacks and the application's events.

#include "Core/NotificationCenter.h"
#include "Views/Kit/DesktopActions.h"

#include <QWidget>
#include <functional>
#include <limits>
#include <vector>

class ApplicationState;
class AxManager;
class BottomBarView;
class ClipboardIndicator;
class HtmlView;
class KeyCap;
class KeyHintButton;
class KeyboardManager;
class ModeManager;
class ModeSwitchView;
class QKeyEvent;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class Recorder;
class WaveView;
class WhisperState;

struct RecordingViewContext {
    Recorder& recorder;
    WhisperState& whisperState;
    KeyboardManager& keyboardManager;
    ModeManager& modeManager;
    ApplicationState& applicationState;
    AxManager& axManager;
    std::function<void()> onToggle;
    std::function<void()> onCancel;
    bool showChangeMode = false;
    DesktopActions desktop = DesktopActions::system();
};

class RecordingView : public QWidget {
    Q_OBJECT
public:
    explicit RecordingView(RecordingViewContext context, QWidget* parent = nullptr);
    ~RecordingView() override;

    bool showModeSwitchView() const { return showModeSwitchView_; }
    void setShowModeSwitchView(bool shown);
    int htmlViewHeight() const { return htmlViewHeight_; }
    // The height of the screen area the window must fit: the growing sections (the texts, the
    // chunk list, the switcher) take at most what the other sections leave of it.
    void setAvailableHeight(int height);
    // The keys the window receives while the switcher holds the keyboard: Alt+digit, Up, Down,
    // Return and Escape. True when the key was used.
    bool handleSwitcherKey(const QKeyEvent& event);
    // Reads the managers again.
    void refresh();

    // The parts, for tests and screenshots.
    ModeSwitchView* modeSwitchView() const { return modeSwitch_; }
    QWidget* cancelConfirmation() const { return cancelConfirmation_; }
    KeyHintButton* continueButton() const { return continueButton_; }
    KeyHintButton* cancelRecordingButton() const { return cancelRecordingButton_; }
    WaveView* waveView() const { return wave_; }
    ClipboardIndicator* clipboardIndicator() const { return clipboardIndicator_; }
    QWidget* readyHint() const { return readyHint_; }
    QLabel* diskNotice() const { return diskNotice_; }
    QWidget* liveText() const { return liveText_; }
    HtmlView* liveHtml() const { return liveHtml_; }
    QScrollArea* chunkList() const { return chunkList_; }
    QLabel* liveTextStopped() const { return liveTextStopped_; }
    QWidget* result() const { return result_; }
    HtmlView* resultHtml() const { return resultHtml_; }
    QLabel* noVoiceFound() const { return noVoiceFound_; }
    BottomBarView* bottomBar() const { return bottomBar_; }

Q_SIGNALS:
    void modeSwitchViewShownChanged(bool shown);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* makeCancelConfirmation();
    QWidget* makeReadyHint();
    void observeEvents();
    void selectMode(const QString& key);
    void continueRecording();
    void setHtmlViewHeight(int height);
    // Sizes the growing sections to their content within the room the screen leaves.
    void fitGrowingSections();
    int roomForGrowingSection() const;
    void refreshChunks();
    void scheduleScrollToBottom();

    RecordingViewContext context_;
    bool showModeSwitchView_ = false;
    int htmlViewHeight_ = 0;
    int availableHeight_ = std::numeric_limits<int>::max();
    std::vector<Observation> observations_;

    QScrollArea* modeSwitchArea_;
    ModeSwitchView* modeSwitch_;
    QWidget* cancelConfirmation_;
    KeyHintButton* continueButton_ = nullptr;
    KeyHintButton* cancelRecordingButton_ = nullptr;
    QWidget* waveHeader_;
    WaveView* wave_;
    ClipboardIndicator* clipboardIndicator_;
    QWidget* readyHint_;
    KeyCap* readyToggleKeyCap_ = nullptr;
    QLabel* diskNotice_;
    QWidget* liveText_;
    HtmlView* liveHtml_;
    QScrollArea* chunkList_;
    QVBoxLayout* chunks_;
    QLabel* liveTextStopped_;
    QWidget* result_;
    HtmlView* resultHtml_;
    QLabel* noVoiceFound_;
    BottomBarView* bottomBar_;
};
