#pragma once

// The frame of every settings-like page: the page's content in a column 550 pixels wide
// (padding included), centred in whatever width the window gives, in a vertical scroll view.
// A window narrower than the column gets a narrower column, down to the narrowest the content
// can be; a window narrower still scrolls sideways, so nothing is cut.

#include <QScrollArea>

class SettingsScrollView : public QScrollArea {
    Q_OBJECT
public:
    // Takes the content over; it is laid out from the top.
    explicit SettingsScrollView(QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }

    static constexpr int columnWidth = 550;
    static constexpr int padding = 12;

private:
    QWidget* content_;
};
