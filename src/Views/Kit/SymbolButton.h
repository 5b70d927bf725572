#pragma once

// A small flat button that shows one symbol (see Symbols) in the palette's secondary colour, or in
// a colour of the caller's; its accessible name is also its tooltip.

#include <QAbstractButton>
#include <QColor>
#include <optional>

class SymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    SymbolButton(const QString& symbol, const QString& accessibleName, int size, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {size_ + 4, size_ + 4}; }
    void setColor(std::optional<QColor> color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    int size_;
    std::optional<QColor> color_;
};
