#pragma once

// One shortcut row of the configuration page's Keyboard group: the row's title, then at the
// trailing end "Reset", the recorder and the info button; a refused chord's reason shows under
// the row until the next recording or reset. After every change through the recorder and after
// a reset, the shown shortcut texts of the keyboard manager are refreshed.

#include "Views/Settings/ShortcutRecorderView.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <functional>

class KeyboardManager;

class ShortcutRow : public QWidget {
    Q_OBJECT
public:
    struct Description {
        QString title;
        QString name;
        QString resetTooltip;
        QString infoText;
        std::function<void()> reset;
    };

    ShortcutRow(KeyboardManager& keyboard, Description description,
                std::vector<ShortcutRecorder::OtherShortcut> others, QWidget* parent = nullptr);

    ShortcutRecorderView* recorder() const { return recorder_; }
    QPushButton* resetButton() const { return reset_; }
    QString message() const { return message_->isVisible() ? message_->text() : QString(); }

private:
    void showMessage(const QString& message);

    KeyboardManager& keyboard_;
    ShortcutRecorderView* recorder_;
    QPushButton* reset_;
    QLabel* message_;
};
