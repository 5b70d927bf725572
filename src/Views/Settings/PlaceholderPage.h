#pragma once

// A page with one short centred text, for a tab whose own page is still to come.

#include <QWidget>

QWidget* makePlaceholderPage(const QString& text);
