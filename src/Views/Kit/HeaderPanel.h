#pragma once

// A rounded panel in the palette's faint fill, without a border: the background of the header
// card at the top of a settings page (the replacements and the model library).

#include <QWidget>

class HeaderPanel final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};
