#pragma once

// The desktop services the history window calls: asking before a deletion, showing a failure,
// and showing a recording's folder in the file manager. The system's are the real ones; tests
// and the screenshots give their own. Main thread.

#include <QString>
#include <functional>

class QWidget;

struct HistoryDesktop {
    // True when the user agreed to `question` (a destructive action named `action`).
    std::function<bool(QWidget* parent, const QString& question, const QString& action)> confirm;
    std::function<void(QWidget* parent, const QString& title, const QString& message)> showError;
    // Shows the folder selected in its parent folder where the file manager offers it (the
    // FileManager1 service), else opens the folder itself. False when neither worked.
    std::function<bool(const QString& folder)> revealFolder;

    static HistoryDesktop system();
};
