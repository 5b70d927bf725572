#pragma once

// A segmented switch between the views of a recording's text: one segment per offered view,
// labelled with its short title or shown as its symbol with a tooltip.

#include "Views/History/HistoryDetailRules.h"

#include <QWidget>
#include <vector>

class QButtonGroup;
class QHBoxLayout;

class DisplayModeSwitch : public QWidget {
    Q_OBJECT
public:
    enum class Labels { titles, symbols };
    explicit DisplayModeSwitch(Labels labels, QWidget* parent = nullptr);

    void setOptions(const std::vector<DisplayMode>& options, DisplayMode current);
    void setMode(DisplayMode mode);
    const std::vector<DisplayMode>& options() const { return options_; }
    // "Dictated voice result", "Speakers separated", "AI Processed result".
    static QString label(DisplayMode mode);
    static QString symbol(DisplayMode mode);

Q_SIGNALS:
    void modeChosen(DisplayMode mode);

private:
    Labels labels_;
    std::vector<DisplayMode> options_;
    QButtonGroup* group_;
    QHBoxLayout* layout_;
};
