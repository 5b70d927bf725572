#pragma once

// A pop-up picker whose shown choice loses its middle to "…" when it is wider than the picker, so
// that both its start and its end (such as "(not connected)") stay readable; the list shows every
// choice whole.

#include <QComboBox>

class ElidingComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

    // The text the picker shows for its choice at its present width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect textArea() const;
};
