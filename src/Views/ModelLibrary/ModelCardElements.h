#pragma once

// The small views the model cards and the download window are built from: the provider logo (our
// own neutral placeholder, letters in a rounded square), the speed and accuracy gauges, and the
// download ring. Colours come from the palette, so light and dark themes both read well.

#include "Models/Model.h"

#include <QAbstractButton>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class SettingsCard;

// A 40 by 40 logo of the provider whose interface the model speaks (its `format`).
class ModelImageView : public QWidget {
    Q_OBJECT
public:
    explicit ModelImageView(const QString& logoName, QWidget* parent = nullptr);
    const QString& logoName() const { return logoName_; }
    void setLogoName(const QString& logoName);
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString logoName_;
};

// One rating gauge: a faint 30 by 12 track and a fill 3 pixels wide per point.
class FillingRectanglesView : public QWidget {
    Q_OBJECT
public:
    explicit FillingRectanglesView(int value, QWidget* parent = nullptr);
    int value() const { return value_; }
    QSize sizeHint() const override { return {31, 12}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int value_;
};

// "Speed" and "Accuracy", each with its number and gauge, right-aligned.
QWidget* makeModelRatingsView(int speed, int accuracy, QWidget* parent = nullptr);

// A ring that fills clockwise from twelve o'clock; invisible at exactly 0. Changes animate.
class CircularProgressView : public QWidget {
    Q_OBJECT
public:
    CircularProgressView(double progress, int width, int lineWidth, QWidget* parent = nullptr);
    double progress() const { return target_; }
    void setProgress(double progress);
    QSize sizeHint() const override { return {width_, width_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double target_;
    double shown_;
    int width_;
    int lineWidth_;
    QVariantAnimation animation_;
};

// The card frame with its row: content inset 8 above and below and 12 at the sides.
SettingsCard* makeModelCardFrame(QHBoxLayout*& row, QWidget* parent = nullptr);

// The name column of a card: the stored name, semibold, ending in "…" where the card is too narrow
// for it, above `below` (a provider line or a badge).
QWidget* makeModelNameColumn(const QString& name, QWidget* below, QWidget* parent = nullptr);

// A label in the system font at `pixelSize`, in the text colour at `opacity`, plain text.
QLabel* makeCardLabel(const QString& text, int pixelSize, qreal opacity, QWidget* parent = nullptr);

// The download, stop or delete control of a card and of the download window: one symbol that is
// a button, with the download ring laid over it. Reports the pointer entering and leaving.
class DownloadControl : public QAbstractButton {
    Q_OBJECT
public:
    DownloadControl(int symbolSize, int ringWidth, int ringLineWidth, QWidget* parent = nullptr);
    // `color`: none for the text colour. `ringProgress`: none hides the ring.
    void setAppearance(const QString& symbol, std::optional<QColor> color, std::optional<double> ringProgress,
                       const QString& accessibleName);
    const QString& symbol() const { return symbol_; }
    CircularProgressView* ring() const { return ring_; }
    QSize sizeHint() const override;

Q_SIGNALS:
    void hoverChanged(bool hovered);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString symbol_;
    std::optional<QColor> color_;
    int symbolSize_;
    int ringWidth_;
    CircularProgressView* ring_;
};

// The control of a model that is not on disk: "stop.circle" over the ring while the download
// runs, the blue "arrow.down.circle.fill" otherwise (the ring empty, so invisible).
void showTransferState(DownloadControl* control, const Model& model, double progress);

class ModelManager;
// Runs `refresh` whenever the manager publishes a change of the model's download state or a
// failure of its download, while `receiver` lives.
void onDownloadChanges(ModelManager& manager, const QString& modelId, QObject* receiver,
                       std::function<void()> refresh);

class QMessageBox;
// Opens the "Are you sure?" alert for deleting the model named `name` (window-modal, not
// blocking); "Delete" runs `onDelete`, "Cancel" nothing.
QMessageBox* askToDeleteModel(QWidget* parent, const QString& name, std::function<void()> onDelete);

// The right-hand column of a card, 40 wide (wider where the caption needs it): `top` (a control or
// a badge) over a small caption.
QWidget* makeActionColumn(QWidget* top, const QString& caption, QWidget* parent);

// The "minus.circle" delete control of a model, red under the pointer.
void showDeleteState(DownloadControl* control, const Model& model, bool hovered);

// The delete column of a user-added model's card: the delete control over the word "Delete"
// (which is not a button).
QWidget* makeDeleteColumn(DownloadControl*& control, const Model& model, QWidget* parent);
