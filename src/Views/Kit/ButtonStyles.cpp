/*
 * Turns a button style and its options into a Qt style sheet and keeps that sheet current.
 * lookFor() chooses colours and measures, styleSheet() writes them as text, and apply() attaches a
 * ButtonStyler that sets the text on the button. The styler filters events of the button and its
 * parent and builds the sheet again when a palette or the parent changes. The text field style at
 * the end is separate and fixed.
 */
#include "Views/Kit/ButtonStyles.h"

#include "Views/Kit/KitColors.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>

namespace {

QString css(const QColor& color) {
    // Style sheets take the alpha as 0 to 255.
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

// Multiplies the alpha the colour already has: 0.8 dimmed by 0.5 becomes 0.4.
QColor dimmed(QColor color, qreal opacity) {
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

struct Look {
    QColor background;
    QColor pressedBackground;
    QColor text;
    QColor border;
    int horizontalPadding = 12;
    int verticalPadding = 6;
    int radius = 6;
    int fontPixels = 0; // 0: the surrounding font
};

// The options apply unevenly. The colour counts for both primary styles, but textColor and
// textSize only for the normal one; the other styles look only at isDisabled.
Look lookFor(ButtonStyle style, const ButtonStyleOptions& options, const QPalette& palette) {
    const QColor primaryText = palette.color(QPalette::WindowText);
    const QColor gray(0x8e, 0x8e, 0x93);
    Look look;
    switch (style) {
    case ButtonStyle::primary:
    case ButtonStyle::primaryLarge: {
        const QColor base = options.color.value_or(KitColors::accent(palette));
        look.background = options.isDisabled ? gray : base;
        // A factor of 120 divides the brightness by 1.2. It starts from the background chosen
        // above, so a disabled look darkens the grey, not the accent.
        look.pressedBackground = look.background.darker(120);
        look.text =
            style == ButtonStyle::primary ? options.textColor.value_or(QColor(Qt::white)) : QColor(Qt::white);
        look.border = look.background;
        if (style == ButtonStyle::primary) {
            look.fontPixels = options.textSize;
        } else {
            look.horizontalPadding = 30;
            look.verticalPadding = 10;
            look.radius = 8;
            look.fontPixels = 17;
        }
        return look;
    }
    case ButtonStyle::secondary:
    case ButtonStyle::secondaryLarge:
        look.background = dimmed(primaryText, 0.2);
        look.pressedBackground = dimmed(primaryText, 0.3);
        // Only the text fades when disabled; the background stays the same.
        look.text = options.isDisabled ? dimmed(primaryText, 0.5) : primaryText;
        look.border = look.background;
        look.radius = 5;
        if (style == ButtonStyle::secondaryLarge) {
            look.horizontalPadding = 30;
            look.verticalPadding = 10;
            look.radius = 8;
            look.fontPixels = 17;
        }
        return look;
    case ButtonStyle::tertiary:
        look.text = options.isDisabled ? dimmed(primaryText, 0.5) : primaryText;
        look.background = QColor(Qt::transparent);
        look.pressedBackground = dimmed(primaryText, 0.1);
        // The outline follows the text, so it fades with it when disabled.
        look.border = look.text;
        look.radius = 5;
        return look;
    case ButtonStyle::icon:
        look.text = options.isDisabled ? dimmed(primaryText, 0.5) : primaryText;
        look.background = QColor(Qt::transparent);
        look.pressedBackground = QColor(Qt::transparent);
        look.border = QColor(Qt::transparent);
        look.horizontalPadding = 0;
        look.verticalPadding = 0;
        look.radius = 0;
        return look;
    }
    // Reached only for a value outside the enumeration; its colours are left invalid.
    return look;
}

// Keeps a button's style sheet in step with the palette of the widget it sits in. The style sheet
// keeps the button's own palette from following its parent, so the parent is watched too.
class ButtonStyler final : public QObject {
public:
    // The button is the QObject parent, so the styler is deleted with it and button_ needs no
    // guard.
    ButtonStyler(QAbstractButton* button, ButtonStyle style, ButtonStyleOptions options)
        : QObject(button), button_(button), style_(style), options_(std::move(options)) {
        button->installEventFilter(this);
        watchParent();
        refresh();
    }

    void setDisabledLook(bool isDisabled) {
        options_.isDisabled = isDisabled;
        refresh();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Moving to another parent can bring another palette, so the filter has to move before the
        // sheet is rebuilt.
        if (watched == button_ && event->type() == QEvent::ParentChange) {
            watchParent();
            refresh();
        } else if (event->type() == QEvent::PaletteChange ||
                   event->type() == QEvent::ApplicationPaletteChange) {
            refresh();
        }
        // Only observes: the event goes on to its receiver.
        return false;
    }

private:
    void watchParent() {
        // The QPointer becomes null when the old parent is destroyed, so the filter is removed
        // only from a living widget. Without the removal, a former parent would go on triggering
        // refreshes.
        if (parent_) {
            parent_->removeEventFilter(this);
        }
        parent_ = button_->parentWidget();
        if (parent_) {
            parent_->installEventFilter(this);
        }
    }

    void refresh() {
        const QWidget* parent = button_->parentWidget();
        // The parent's palette is the source because the button's own is affected by the sheet. A
        // button without a parent uses the application's.
        const QPalette palette = parent ? parent->palette() : QApplication::palette();
        const QString sheet = ButtonStyles::styleSheet(style_, options_, palette);
        // Setting a sheet is costly and can itself cause change events that lead back here;
        // skipping an equal one ends such a round.
        if (sheet != button_->styleSheet()) {
            button_->setStyleSheet(sheet);
        }
    }

    QAbstractButton* button_;
    QPointer<QWidget> parent_;
    ButtonStyle style_;
    ButtonStyleOptions options_;
};

} // namespace

namespace ButtonStyles {

QString styleSheet(ButtonStyle style, const ButtonStyleOptions& options, const QPalette& palette) {
    const Look look = lookFor(style, options, palette);
    ButtonStyleOptions disabledOptions = options;
    // The :disabled rule needs the disabled colours even when the options describe an enabled
    // button, so the look is worked out a second time.
    disabledOptions.isDisabled = true;
    const Look disabled = lookFor(style, disabledOptions, palette);
    const QString font =
        look.fontPixels > 0 ? QStringLiteral("font-size: %1px;").arg(look.fontPixels) : QString();
    const bool isPrimary = style == ButtonStyle::primary || style == ButtonStyle::primaryLarge;
    const QString border = QStringLiteral("1px solid ") + css(look.border);
    // The focus shows as the border: in the text colour on the accent, in the accent elsewhere.
    const QColor focus = isPrimary ? KitColors::textAt(palette, 0.7) : KitColors::accent(palette);
    // Each arg() call fills the lowest numbers still open, so the order of the calls must match
    // the numbering: three texts, the radius, the vertical and horizontal padding, then the last
    // five. Without a font size, %7 becomes empty and the surrounding font stays. Focus replaces a
    // 1-pixel border with another, so the button keeps its size.
    return QStringLiteral(
               "QAbstractButton { background-color: %1; color: %2; border: %3; border-radius: %4px;"
               " padding: %5px %6px; %7 }"
               " QAbstractButton:pressed { background-color: %8; }"
               " QAbstractButton:focus { border: 1px solid %9; }"
               " QAbstractButton:disabled { background-color: %10; color: %11; }")
        .arg(css(look.background), css(look.text), border)
        .arg(look.radius)
        .arg(look.verticalPadding)
        .arg(look.horizontalPadding)
        .arg(font, css(look.pressedBackground), css(focus), css(disabled.background), css(disabled.text));
}

void apply(QAbstractButton* button, ButtonStyle style, ButtonStyleOptions options) {
    for (QObject* child : button->children()) {
        if (auto* existing = dynamic_cast<ButtonStyler*>(child)) {
            delete existing;
        }
    }
    // The pointer isn't kept because the button owns the styler, whose constructor already sets
    // the first sheet.
    new ButtonStyler(button, style, std::move(options));
    button->setCursor(Qt::PointingHandCursor);
}

// Changes the colours alone: the button stays enabled and can be clicked. It reaches a styler
// among the button's children, so it has no effect before apply().
void setDisabledLook(QAbstractButton* button, bool isDisabled) {
    for (QObject* child : button->children()) {
        if (auto* styler = dynamic_cast<ButtonStyler*>(child)) {
            styler->setDisabledLook(isDisabled);
        }
    }
}

} // namespace ButtonStyles

namespace TextFieldStyle {

// Replaces the field's whole style sheet. The colours are fixed, so the field stays black on white
// in a dark theme too.
void applyPrimary(QLineEdit* field) {
    field->setStyleSheet(
        QStringLiteral("QLineEdit { padding: 10px; background-color: white; color: black;"
                       " border: 1px solid rgba(142, 142, 147, 0.8); border-radius: 5px; }"));
}

} // namespace TextFieldStyle
