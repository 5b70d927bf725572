#pragma once

// One symbol (see Symbols) shown like an image label, drawn again in the palette's colours when
// the theme changes. The colour is the secondary text colour unless a fixed colour or another
// colour of the palette is given.

#include <QLabel>
#include <optional>

class SymbolView : public QLabel {
    Q_OBJECT
public:
    SymbolView(const QString& symbol, int size, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    void setColor(std::optional<QColor> color);
    void setColorRole(QPalette::ColorRole role);
    const QString& symbol() const { return symbol_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void render();

    QString symbol_;
    int size_;
    std::optional<QColor> color_;
    std::optional<QPalette::ColorRole> role_;
};

// The marker of an experimental feature: the "atom" symbol in gray with the tooltip
// "Experimental Feature".
SymbolView* experimentalMarker(QWidget* parent = nullptr);
