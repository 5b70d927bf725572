#pragma once

// The rows of a settings group: a horizontal row of the row's text, a flexible space, the control
// and usually an info button, vertically centred.

#include <QLabel>
#include <QWidget>
#include <initializer_list>

namespace SettingsRow {

// The flexible space among the items of make().
inline constexpr QWidget* flexibleSpace = nullptr;

// A row of the items, left to right; flexibleSpace takes the room left over.
QWidget* make(std::initializer_list<QWidget*> items, QWidget* parent = nullptr);
// The row's text, shown exactly as given, on one line.
QLabel* label(const QString& text, QWidget* parent = nullptr);

} // namespace SettingsRow
