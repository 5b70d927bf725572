/*
 * Keeps a label's pixmap in step with what it depends on: the setters store their value and call
 * render(), and so do palette and enabled changes. render() makes the pixmap anew from the stored
 * state, so a new input needs only a field and a call to it.
 */
#include "Views/Kit/SymbolView.h"

#include "Views/Kit/KitColors.h"
#include "Views/Kit/Symbols.h"

#include <QEvent>

SymbolView::SymbolView(const QString& symbol, int size, QWidget* parent)
    : QLabel(parent), symbol_(symbol), size_(size) {
    setFixedSize(size, size);
    setAlignment(Qt::AlignCenter);
    render();
}

void SymbolView::setSymbol(const QString& symbol) {
    symbol_ = symbol;
    render();
}

void SymbolView::setColor(std::optional<QColor> color) {
    color_ = color;
    render();
}

void SymbolView::setColorRole(QPalette::ColorRole role) {
    role_ = role;
    render();
}

void SymbolView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange) {
        render();
    }
    QLabel::changeEvent(event);
}

void SymbolView::render() {
    // A fixed colour wins over a role, and a role over the secondary colour. A role set while a
    // fixed colour is present is kept, but shows only after setColor(std::nullopt).
    QColor color = color_ ? *color_ : role_ ? palette().color(*role_) : KitColors::secondary(palette());
    if (!isEnabled()) {
        color.setAlphaF(color.alphaF() * 0.5f);
    }
    setPixmap(Symbols::pixmap(symbol_, color, size_, devicePixelRatioF()));
}

SymbolView* experimentalMarker(QWidget* parent) {
    auto* marker = new SymbolView(QStringLiteral("atom"), 16, parent);
    marker->setToolTip(QStringLiteral("Experimental Feature"));
    marker->setAccessibleName(QStringLiteral("Experimental Feature"));
    return marker;
}
