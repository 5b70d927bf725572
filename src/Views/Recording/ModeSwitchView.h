#pragma once

// The quick mode switcher: one row per mode with its Alt+digit key cap, its name and a mark on
// the active mode. A mode is chosen by a click on its row, by Alt and its digit (the first nine
// rows), or by moving the highlight with Up and Down and pressing Return; the choice is
// reported through modeSelected() with the mode's key.

#include "Views/Recording/ModeSwitchSelection.h"

#include <QWidget>
#include <vector>

class HoverPlate;
class QKeyEvent;
class QVBoxLayout;
struct Mode;

class ModeSwitchView : public QWidget {
    Q_OBJECT
public:
    explicit ModeSwitchView(QWidget* parent = nullptr);

    // The rows of `modes` in order, the one with `activeKey` marked. The highlight starts on the
    // first row each time the switcher is shown.
    void setModes(const std::vector<Mode>& modes, const QString& activeKey);
    const ModeSwitchSelection& selection() const { return selection_; }

    void navigateUp();
    void navigateDown();
    void submitHoveredMode();
    // Alt with a digit selects its row and is consumed (true); every other key is left alone.
    bool handleKey(const QKeyEvent& event);
    // The digit of a digit key pressed with Alt, by its character or, for layouts whose digits
    // need Shift, by its key position; none for any other key.
    static std::optional<int> altDigit(const QKeyEvent& event);

    // The row widgets, in list order (for tests and screenshots).
    const std::vector<HoverPlate*>& rows() const { return rows_; }

Q_SIGNALS:
    void modeSelected(const QString& key);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showHighlight();
    void select(const std::optional<QString>& key);

    ModeSwitchSelection selection_;
    QVBoxLayout* list_;
    std::vector<HoverPlate*> rows_;
    QStringList shownModes_; // the active key, then each mode's key and name
};
