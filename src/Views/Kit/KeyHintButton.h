#pragma once

// A push button whose label starts with its keyboard shortcut as a dimmed hint ("Esc" before
// "Cancel", "Ctrl+Enter" before a sheet's primary action). The label is shown as it is (an "&"
// is no mnemonic) and is what accessibility reads. Styled like any button (see ButtonStyles).

#include <QPushButton>

class KeyHintButton : public QPushButton {
    Q_OBJECT
public:
    KeyHintButton(const QString& hint, const QString& label, QWidget* parent = nullptr);

    const QString& hint() const { return hint_; }
    const QString& label() const { return label_; }
    void setLabel(const QString& label);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int gap = 6;
    QString hint_;
    QString label_;
};
