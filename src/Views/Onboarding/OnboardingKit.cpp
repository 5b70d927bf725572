/*
 * Builds the widgets the onboarding pages share and paints their main button by hand. The button
 * reads its colours from its parent's palette, hands them to a style sheet for the background and
 * keeps copies for the text and focus rings it draws itself. Its size hint and its drawing measure
 * with the same fonts and paddings, so the two must change together. For a page's column, the
 * layout's constructor adds the head, add() the page's own widgets, and finish() comes last
 * because it adds the stretch and the button row.
 */
#include "Views/Onboarding/OnboardingKit.h"

#include "Views/Kit/ButtonStyles.h"
#include "Views/Kit/KitColors.h"
#include "Views/Kit/SymbolView.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStyleOptionButton>

OnboardingButton::OnboardingButton(const QString& title, QWidget* parent)
    : KeyHintButton(QStringLiteral("Ctrl+Enter"), title, parent) {
    setCursor(Qt::PointingHandCursor);
    // Qt gives the main Enter key (Key_Return) and the keypad's (Key_Enter) different codes, so
    // each needs its own shortcut.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(keys, this);
        // A disabled button's shortcut is disabled with it.
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (isEnabled() && isVisible()) {
                // click() emits the same signals as a mouse click, so one handler serves both.
                click();
            }
        });
    }
    refreshLook();
}

void OnboardingButton::changeEvent(QEvent* event) {
    KeyHintButton::changeEvent(event);
    // The look depends on the enabled state and on the parent's palette, so a new parent also
    // calls for a refresh.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::ApplicationPaletteChange ||
        event->type() == QEvent::ParentChange) {
        refreshLook();
    }
}

void OnboardingButton::refreshLook() {
    // A style sheet can alter the palette of the widget it is set on, so the colours come from the
    // parent, or from the application while there is no parent.
    const QPalette palette = parentWidget() ? parentWidget()->palette() : QApplication::palette();
    QColor text = palette.color(QPalette::Window);
    text.setAlphaF(0.9f);
    background_ = palette.color(QPalette::WindowText);
    text_ = text;
    focusRing_ = KitColors::accent(palette);
    focusGap_ = palette.color(QPalette::Window);
    const QString sheet =
        ButtonStyles::styleSheet(ButtonStyle::primary, {!isEnabled(), background_, text, 14}, palette);
    // Setting a style sheet makes Qt polish the widget again, so an unchanged sheet is skipped;
    // update() still repaints with the colours just stored.
    if (sheet != styleSheet()) {
        setStyleSheet(sheet);
    }
    update();
}

QFont OnboardingButton::titleFont() const {
    QFont font = this->font();
    font.setPixelSize(16);
    font.setWeight(QFont::Medium);
    return font;
}

QFont OnboardingButton::hintFont() const {
    QFont font = this->font();
    font.setPixelSize(14);
    return font;
}

namespace {

constexpr int hintGap = 8;
// QMargins takes left, top, right, bottom.
constexpr QMargins hintPadding(4, 2, 4, 2);
constexpr QMargins buttonPadding(12, 6, 12, 6);

} // namespace

// Centres title, gap and patch as one group. With a title 100 wide and a hint text 70 wide, the
// patch is 78 and the group 186. In a button 212 wide the contents start at 12 and are 188 wide,
// so the title starts at 13 and the patch at 121.
std::pair<QRect, QRect> OnboardingButton::parts() const {
    const QFontMetrics titleMetrics(titleFont());
    const QFontMetrics hintMetrics(hintFont());
    const QSize title(titleMetrics.horizontalAdvance(label()), titleMetrics.height());
    const QSize hintSize =
        QSize(hintMetrics.horizontalAdvance(hint()), hintMetrics.height()).grownBy(hintPadding);
    const int width = title.width() + hintGap + hintSize.width();
    const QRect contents = rect().marginsRemoved(buttonPadding);
    const int left = contents.left() + (contents.width() - width) / 2;
    const int middle = contents.center().y();
    const QRect titleRect(QPoint(left, middle - title.height() / 2), title);
    // QRect::right() is the last pixel inside the rectangle, so the added 1 steps to the first
    // pixel after the title.
    const QRect hintRect(QPoint(titleRect.right() + 1 + hintGap, middle - hintSize.height() / 2), hintSize);
    return {titleRect, hintRect};
}

QRect OnboardingButton::titleRect() const {
    return parts().first;
}

QRect OnboardingButton::hintRect() const {
    return parts().second;
}

QSize OnboardingButton::sizeHint() const {
    const QFontMetrics titleMetrics(titleFont());
    const QFontMetrics hintMetrics(hintFont());
    const QSize hintSize =
        QSize(hintMetrics.horizontalAdvance(hint()), hintMetrics.height()).grownBy(hintPadding);
    // The same sum as in parts(); if they differ, the group no longer fits the button's contents.
    const int width = titleMetrics.horizontalAdvance(label()) + hintGap + hintSize.width();
    const int height = std::max(titleMetrics.height(), hintSize.height());
    // One more pixel per side goes on top of the padding: a group 186 wide asks for 186 + 24 + 2 =
    // 212.
    return QSize(width, height).grownBy(buttonPadding).grownBy({1, 1, 1, 1});
}

void OnboardingButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The style draws only the button's shape here; with the text left in, the title would be
    // painted twice.
    option.text.clear();
    // The style sheet's background and corners; the focus is drawn below.
    option.state &= ~QStyle::State_HasFocus;
    style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);

    const auto [titleArea, hintArea] = parts();
    painter.setPen(text_);
    painter.setFont(titleFont());
    painter.drawText(titleArea, Qt::AlignCenter, label());
    // The hint's patch: lighter on the dark button of a light theme, darker on the light one.
    const bool darkButton = background_.lightnessF() < 0.5;
    painter.setPen(Qt::NoPen);
    painter.setBrush(darkButton ? QColor(255, 255, 255, 51) : QColor(0, 0, 0, 26));
    painter.drawRoundedRect(QRectF(hintArea), 4, 4);
    painter.setPen(text_);
    painter.setFont(hintFont());
    painter.drawText(hintArea.marginsRemoved(hintPadding), Qt::AlignCenter, hint());

    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        // A pen straddles its path, so the inset of 1 keeps the 2 pixel ring inside the widget,
        // covering 0 to 2 from the edge. The inner ring runs at 3 with a width of 1.5 and covers
        // 2.25 to 3.75.
        const QRectF edge = QRectF(rect()).adjusted(1, 1, -1, -1);
        painter.setPen(QPen(focusRing_, 2));
        painter.drawRoundedRect(edge, 6, 6);
        painter.setPen(QPen(focusGap_, 1.5));
        painter.drawRoundedRect(edge.adjusted(2, 2, -2, -2), 4.5, 4.5);
    }
}

namespace OnboardingKit {

namespace {

QLabel* textLabel(const QString& text, int pixels) {
    auto* label = new QLabel(text);
    // Without this QLabel guesses the format and would render a text that looks like markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    QFont font = label->font();
    font.setPixelSize(pixels);
    label->setFont(font);
    return label;
}

} // namespace

// Like the other makers here, this returns a widget without a parent; adding it to a page's layout
// gives it one, which then owns it.
QWidget* appIcon() {
    return new SymbolView(QStringLiteral("ApplicationIcon"), 128);
}

QWidget* spacer() {
    auto* band = new QWidget;
    band->setFixedHeight(40);
    return band;
}

QLabel* title(const QString& text) {
    QLabel* label = textLabel(text, 20);
    label->setForegroundRole(QPalette::WindowText);
    return label;
}

QLabel* subtitle(const QString& text) {
    return textLabel(text, 16);
}

QPushButton* secondaryButton(const QString& text) {
    auto* button = new QPushButton(text);
    ButtonStyles::apply(button, ButtonStyle::secondary);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QPushButton* linkButton(const QString& text) {
    auto* button = new QPushButton(text);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; color: palette(link); }"));
    return button;
}

QWidget* centredRow(std::initializer_list<QWidget*> widgets, int spacing) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    // This stretch and the equal one after the widgets share the spare width, which keeps the
    // group in the middle.
    layout->addStretch(1);
    for (QWidget* widget : widgets) {
        layout->addWidget(widget);
    }
    layout->addStretch(1);
    return row;
}

QLabel* messageLabel() {
    QLabel* label = textLabel(QString(), 13);
    label->hide();
    return label;
}

void showMessage(QLabel* label, const QString& text, bool isError) {
    label->setText(text);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText,
                     isError ? KitColors::error(label->palette()) : KitColors::secondary(label->palette()));
    label->setPalette(palette);
    // A hidden label takes no room in its layout, so an empty message closes the gap as well.
    label->setVisible(!text.isEmpty());
}

} // namespace OnboardingKit

OnboardingPageLayout::OnboardingPageLayout(QWidget* page, const QString& title, const QString& subtitle)
    : layout_(new QVBoxLayout(page)), title_(OnboardingKit::title(title)),
      subtitle_(OnboardingKit::subtitle(subtitle)) {
    // A screen reader names the page by its title.
    page->setAccessibleName(title);
    layout_->setContentsMargins(0, 0, 0, 0);
    // With no automatic spacing, the gaps in the column are just the bands and the spacing added
    // explicitly.
    layout_->setSpacing(0);
    layout_->addWidget(OnboardingKit::appIcon(), 0, Qt::AlignHCenter);
    layout_->addWidget(OnboardingKit::spacer());
    layout_->addWidget(title_);
    layout_->addSpacing(8);
    layout_->addWidget(subtitle_);
}

void OnboardingPageLayout::add(QWidget* widget, int spaceBefore) {
    layout_->addSpacing(spaceBefore);
    // A wrapped text takes the whole width (its lines are centred); anything else its own width.
    if (qobject_cast<QLabel*>(widget)) {
        layout_->addWidget(widget);
    } else {
        layout_->addWidget(widget, 0, Qt::AlignHCenter);
    }
}

void OnboardingPageLayout::finish(std::initializer_list<QWidget*> buttons) {
    layout_->addWidget(OnboardingKit::spacer());
    // The stretch takes up spare height, so the buttons stay at the bottom of a page taller than
    // its contents.
    layout_->addStretch(1);
    layout_->addWidget(OnboardingKit::centredRow(buttons));
}
