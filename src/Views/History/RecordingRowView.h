#pragma once

// One recording in the history list: its preview line above its date, time and duration, on a
// rounded card that is highlighted while the recording is selected. A click reports itself
// (with Shift held or not); the list decides what it does.

#include "History/Recording.h"

#include <QWidget>

class ElidedLabel;
class QLabel;

class RecordingRowView : public QWidget {
    Q_OBJECT
public:
    explicit RecordingRowView(const Recording& recording, QWidget* parent = nullptr);

    const QUuid& recordingID() const { return id_; }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    QString previewText() const;

Q_SIGNALS:
    void clicked(bool withShift);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyColors();

    QUuid id_;
    bool selected_ = false;
    ElidedLabel* preview_;
    QLabel* date_;
    QLabel* duration_;
};
