#pragma once

// The foot of the recording window, 46 pixels high: on the left the dictation's state (icon,
// text and, while the text is produced, the percentage), or in the Parla mode the application
// the user works in, then the mode button; on the right "Record"/"Stop" and "Close"/"Cancel"
// with their shortcuts' key caps, or, while the mode switcher is open, the keys that drive it.
// The front application is read off the main thread, one read at a time, so a slow application
// never holds the window; during a Parla-mode recording it is read again every second.

#include <QIcon>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>

class AxManager;
class ElidedLabel;
class HoverPlate;
class KeyCap;
class KeyboardManager;
class ModeManager;
class QHBoxLayout;
class QLabel;
class WhisperState;
struct WorkspaceApplication;

class BottomBarView : public QWidget {
    Q_OBJECT
public:
    BottomBarView(WhisperState& whisperState, KeyboardManager& keyboardManager, ModeManager& modeManager,
                  AxManager& axManager, std::function<void()> onToggle, std::function<void()> onCancel,
                  QWidget* parent = nullptr);

    // The recording view's switcher flag, shown here; a tap on the mode button asks to set it.
    void setShowModeSwitchView(bool shown);
    // Reads the managers again (a mode or a shortcut changed).
    void refresh();

    const QString& activeAppName() const { return activeAppName_; }
    bool isUpdateTimerActive() const { return updateTimer_.isActive(); }
    // The widgets a person clicks, for tests.
    HoverPlate* transcribeButton() const { return transcribeButton_; }
    HoverPlate* cancelButton() const { return cancelButton_; }
    HoverPlate* modeButton() const { return modeButton_; }
    KeyCap* modeKeyCap() const { return modeKeyCap_; }
    QWidget* switcherHints() const { return hints_; }
    QLabel* statusLabel() const { return statusText_; }
    ElidedLabel* modeNameLabel() const { return modeName_; }
    QLabel* statusIcon() const { return statusIcon_; }
    QLabel* progressLabel() const { return progress_; }

Q_SIGNALS:
    void modeSwitchViewRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void startUpdateTimer();
    void updateActiveAppIfNeeded();
    void updateActiveApp();
    void applyActiveApp(const std::optional<WorkspaceApplication>& application);
    // One icon per state image for the life of the bar: the images its pixmaps are drawn from stay
    // in the pixmap cache once, instead of once more at every refresh.
    const QIcon& statusIcon(const QString& name);

    WhisperState& whisperState_;
    KeyboardManager& keyboardManager_;
    ModeManager& modeManager_;
    AxManager& axManager_;
    bool showModeSwitchView_ = false;
    bool readingActiveApp_ = false;
    QString activeAppName_;
    QIcon activeAppIcon_;
    std::map<QString, QIcon> statusIcons_;
    QTimer updateTimer_;

    QWidget* left_;
    QWidget* status_;
    QLabel* statusIcon_;
    QLabel* statusText_;
    QLabel* progress_;
    QWidget* activeApp_;
    QLabel* activeAppIconLabel_;
    QLabel* activeAppNameLabel_;
    HoverPlate* modeButton_;
    ElidedLabel* modeName_;
    KeyCap* modeKeyCap_;
    QWidget* modeDivider_;
    QWidget* right_;
    QWidget* buttons_;
    HoverPlate* transcribeButton_;
    QLabel* transcribeText_;
    KeyCap* transcribeKeyCap_;
    HoverPlate* cancelButton_;
    QLabel* cancelText_;
    KeyCap* cancelKeyCap_;
    QWidget* hints_;
    KeyCap* backKeyCap_;
    QHBoxLayout* row_;
    // Declared last: waits for a read in flight before the rest goes.
    QThreadPool reads_;
};
