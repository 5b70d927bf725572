#pragma once

// The recorder of one global shortcut: a button that shows the shortcut ("Ctrl+Alt+Space", or
// "Record Shortcut" when there is none); clicked, it takes the whole keyboard (so that even a
// chord another program holds reaches it) and the next chord is decided by ShortcutRecorder.
// Escape cancels, Backspace clears, and the small clear button beside it clears too. A chord
// that is refused leaves the stored shortcut as it was and is reported through refused().
// Main thread.

#include "Platform/ShortcutRecorder.h"
#include "Views/Kit/SymbolButton.h"

#include <QPushButton>
#include <QWidget>

class ShortcutRecorderView : public QWidget {
    Q_OBJECT
public:
    ShortcutRecorderView(ShortcutRegistry& registry, const QString& name,
                         std::vector<ShortcutRecorder::OtherShortcut> others, QWidget* parent = nullptr);

    bool isRecording() const { return recording_; }
    QString shownText() const { return button_->text(); }
    QPushButton* button() const { return button_; }
    QAbstractButton* clearButton() const;
    void startRecording();
    // Shows what the registry holds now (after a reset elsewhere, for example).
    void refresh();

Q_SIGNALS:
    // A chord was recorded or the shortcut cleared.
    void changed();
    void refused(const QString& message);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void stopRecording();
    void keyPressed(const QKeyEvent* event);

    ShortcutRegistry& registry_;
    QString name_;
    ShortcutRecorder recorder_;
    QPushButton* button_;
    SymbolButton* clear_;
    bool recording_ = false;
};
