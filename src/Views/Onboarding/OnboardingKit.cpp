#include "Views/Onboarding/OnboardingKit.h"

#include "Views/Kit/ButtonStyles.h"
#include "Views/Kit/KitColors.h"
#include "Views/Kit/SymbolView.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>

OnboardingButton::OnboardingButton(const QString& title, QWidget* parent)
    : KeyHintButton(QStringLiteral("Ctrl+Enter"), title, parent) {
    setCursor(Qt::PointingHandCursor);
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(keys, this);
        // A disabled button's shortcut is disabled with it.
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (isEnabled() && isVisible()) {
                click();
            }
        });
    }
    refreshLook();
}

void OnboardingButton::changeEvent(QEvent* event) {
    KeyHintButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::ApplicationPaletteChange ||
        event->type() == QEvent::ParentChange) {
        refreshLook();
    }
}

void OnboardingButton::refreshLook() {
    const QPalette palette = parentWidget() ? parentWidget()->palette() : QApplication::palette();
    QColor text = palette.color(QPalette::Window);
    text.setAlphaF(0.9f);
    const QString sheet = ButtonStyles::styleSheet(
        ButtonStyle::primary, {!isEnabled(), palette.color(QPalette::WindowText), text, 14}, palette);
    if (sheet != styleSheet()) {
        setStyleSheet(sheet);
    }
}

namespace OnboardingKit {

namespace {

QLabel* textLabel(const QString& text, int pixels) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    QFont font = label->font();
    font.setPixelSize(pixels);
    label->setFont(font);
    return label;
}

} // namespace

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
    label->setVisible(!text.isEmpty());
}

} // namespace OnboardingKit

OnboardingPageLayout::OnboardingPageLayout(QWidget* page, const QString& title, const QString& subtitle)
    : layout_(new QVBoxLayout(page)), title_(OnboardingKit::title(title)),
      subtitle_(OnboardingKit::subtitle(subtitle)) {
    // A screen reader names the page by its title.
    page->setAccessibleName(title);
    layout_->setContentsMargins(0, 0, 0, 0);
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
    layout_->addStretch(1);
    layout_->addWidget(OnboardingKit::centredRow(buttons));
}
