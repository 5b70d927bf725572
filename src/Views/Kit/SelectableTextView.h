#pragma once

// A text shown large (18 points) that the user can select and copy but not change, wrapping in
// the width it is given. Always plain text, whatever it contains.

#include <QLabel>

class SelectableTextView : public QLabel {
    Q_OBJECT
public:
    explicit SelectableTextView(const QString& text = {}, QWidget* parent = nullptr);
};
