/*
 * Builds a parentless page, to be owned by the caller, around one wrapped and dimmed label.
 */
#include "Views/Settings/PlaceholderPage.h"

#include "Views/Kit/KitColors.h"

#include <QLabel>
#include <QVBoxLayout>

QWidget* makePlaceholderPage(const QString& text) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, KitColors::secondary(colors));
    label->setPalette(colors);
    // Of 300 spare pixels 100 go above the text and 200 below, so it sits above the middle.
    layout->addStretch(1);
    layout->addWidget(label);
    layout->addStretch(2);
    return page;
}
