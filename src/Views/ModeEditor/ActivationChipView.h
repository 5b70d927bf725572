#pragma once

// One entry of "Activate when using" as a chip: the entry's text (plain, as stored) and a button
// that removes it, on a faint rounded background with a thin outline.

#include <QFrame>

class SymbolButton;

class ActivationChipView : public QFrame {
    Q_OBJECT
public:
    explicit ActivationChipView(const QString& text, QWidget* parent = nullptr);

    SymbolButton* removeButton() const { return remove_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SymbolButton* remove_;
};
