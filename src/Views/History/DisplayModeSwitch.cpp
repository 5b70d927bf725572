/*
 * Keeps a row of checkable buttons in step with a list of display modes. The index in options_
 * doubles as the button's id in the exclusive group, so a click finds its mode by id and setMode
 * finds its button by position. setOptions therefore replaces the list and the buttons together,
 * then lets setMode check the current one.
 */
#include "Views/History/DisplayModeSwitch.h"

#include "Views/Kit/KitColors.h"
#include "Views/Kit/Symbols.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>

DisplayModeSwitch::DisplayModeSwitch(Labels labels, QWidget* parent)
    : QWidget(parent), labels_(labels), group_(new QButtonGroup(this)), layout_(new QHBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    group_->setExclusive(true);
    // idClicked comes from user clicks, not from setChecked, so setMode can be called from a
    // modeChosen handler without a loop.
    connect(group_, &QButtonGroup::idClicked, this, [this](int index) {
        if (index >= 0 && size_t(index) < options_.size()) {
            Q_EMIT modeChosen(options_[size_t(index)]);
        }
    });
}

QString DisplayModeSwitch::label(DisplayMode mode) {
    switch (mode) {
    case DisplayMode::voice:
        return QStringLiteral("Dictated voice result");
    case DisplayMode::speakers:
        return QStringLiteral("Speakers separated");
    case DisplayMode::ai:
        return QStringLiteral("AI Processed result");
    }
    return {};
}

QString DisplayModeSwitch::symbol(DisplayMode mode) {
    switch (mode) {
    case DisplayMode::voice:
        return QStringLiteral("waveform");
    case DisplayMode::speakers:
        return QStringLiteral("person.2.fill");
    case DisplayMode::ai:
        return QStringLiteral("brain.fill");
    }
    return {};
}

void DisplayModeSwitch::setOptions(const std::vector<DisplayMode>& options, DisplayMode current) {
    // An unchanged list keeps its buttons. A handler of modeChosen that passes the same options
    // back thus does not delete the button whose click is still being delivered.
    if (options != options_) {
        for (QAbstractButton* button : group_->buttons()) {
            group_->removeButton(button);
            delete button;
        }
        options_ = options;
        for (size_t index = 0; index < options_.size(); ++index) {
            const DisplayMode mode = options_[index];
            auto* button = new QToolButton(this);
            button->setCheckable(true);
            button->setAutoRaise(false);
            if (labels_ == Labels::titles) {
                button->setText(HistoryDetailRules::shortTitle(mode));
                button->setAccessibleName(HistoryDetailRules::shortTitle(mode));
            } else {
                button->setIcon(Symbols::icon(symbol(mode), palette().color(QPalette::ButtonText),
                                              KitColors::textAt(palette(), 0.3), 18));
                button->setIconSize(QSize(18, 18));
                button->setToolTip(label(mode));
                button->setAccessibleName(label(mode));
            }
            group_->addButton(button, int(index));
            layout_->addWidget(button);
        }
    }
    setMode(current);
}

// The exclusive group refuses to uncheck its checked button directly; checking the new one
// releases it. A mode that is not offered leaves the check where it was.
void DisplayModeSwitch::setMode(DisplayMode mode) {
    for (size_t index = 0; index < options_.size(); ++index) {
        group_->button(int(index))->setChecked(options_[index] == mode);
    }
}
