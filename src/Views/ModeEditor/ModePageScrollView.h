#pragma once

// The settings kit's page frame for the mode editor's pages, never narrower than what its content
// needs beside the vertical scroll bar: the settings window then cannot be made so narrow that the
// pages' rows (their 300-pixel pop-ups, the meeting card's buttons) lie beyond its right edge, out
// of reach (the page scrolls only up and down).

#include "Views/Kit/SettingsScrollView.h"

class ModePageScrollView : public SettingsScrollView {
    Q_OBJECT
public:
    using SettingsScrollView::SettingsScrollView;

    QSize minimumSizeHint() const override;
};
