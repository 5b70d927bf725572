/*
 * Supplies the parts that model cards are put together from: logo, ratings, progress ring,
 * download and delete buttons and the layouts around them. DownloadControl draws a symbol and
 * carries a CircularProgressView as its ring; showTransferState and showDeleteState set both
 * through setAppearance. Changes flow back through signals: onDownloadChanges runs a caller's
 * refresh for one model, and hovering is reported by hoverChanged. Some of the make functions
 * return a second pointer through a reference parameter.
 */
#include "Views/ModelLibrary/ModelCardElements.h"

#include "Models/ModelManager.h"
#include "Views/Kit/ElidedLabel.h"
#include "Views/Kit/KitColors.h"
#include "Views/Kit/SettingsCard.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/WindowAlert.h"
#include "Views/ModelLibrary/ModelLibraryRules.h"

#include <QEasingCurve>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

struct LogoLook {
    QString letters;
    QColor colour;
};

// A name that matches none of these falls through to the "P" look, so an unknown or empty name
// still paints something.
LogoLook logoLook(const QString& logoName) {
    if (logoName == QLatin1String("ProviderLogoOpenAI")) {
        return {QStringLiteral("Op"), QColor(0x2f, 0x8f, 0x7a)};
    }
    if (logoName == QLatin1String("ProviderLogoAnthropic")) {
        return {QStringLiteral("An"), QColor(0xb0, 0x6a, 0x3b)};
    }
    if (logoName == QLatin1String("ProviderLogoGroq")) {
        return {QStringLiteral("Gr"), QColor(0xc0, 0x43, 0x3a)};
    }
    if (logoName == QLatin1String("ProviderLogoDeepgram")) {
        return {QStringLiteral("Dg"), QColor(0x3b, 0x5f, 0xc0)};
    }
    if (logoName == QLatin1String("ProviderLogoOllama")) {
        return {QStringLiteral("Ol"), QColor(0x55, 0x5b, 0x66)};
    }
    return {QStringLiteral("P"), QColor(0x6a, 0x4c, 0xc4)};
}

} // namespace

ModelImageView::ModelImageView(const QString& logoName, QWidget* parent)
    : QWidget(parent), logoName_(logoName) {
    setFixedSize(40, 40);
    setAccessibleName(logoName);
}

void ModelImageView::setLogoName(const QString& logoName) {
    logoName_ = logoName;
    setAccessibleName(logoName);
    update();
}

void ModelImageView::paintEvent(QPaintEvent*) {
    const LogoLook look = logoLook(logoName_);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(path, look.colour);
    QFont font = painter.font();
    // A single letter has room for a larger font: "P" is drawn at 20 pixels, "Op" at 16.
    font.setPixelSize(look.letters.size() > 1 ? 16 : 20);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, look.letters);
}

FillingRectanglesView::FillingRectanglesView(int value, QWidget* parent) : QWidget(parent), value_(value) {
    setFixedSize(31, 12);
}

void FillingRectanglesView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    track.addRoundedRect(QRectF(0, 0, 30, 12), 3, 3);
    painter.fillPath(track, KitColors::textAt(palette(), 0.2));
    // The bar starts one pixel inside the track, so a fill of 28 would end at x = 29 and leave the
    // same margin on the right; a fill of 0 draws no bar.
    const int fill = ModelLibraryRules::gaugeFillWidth(value_);
    if (fill > 0) {
        QPainterPath bar;
        bar.addRoundedRect(QRectF(1, 1, fill, 10), 2, 2);
        painter.fillPath(bar, KitColors::textAt(palette(), 0.7));
    }
}

QWidget* makeModelRatingsView(int speed, int accuracy, QWidget* parent) {
    auto* ratings = new QWidget(parent);
    auto* grid = new QGridLayout(ratings);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);
    const auto addRow = [&](int row, const QString& label, int value) {
        grid->addWidget(makeCardLabel(label, 11, 0.6, ratings), row, 0, Qt::AlignRight);
        // Holds "10" only to be measured in bold; the real value goes in after the width is fixed,
        // or a one-digit rating would get a narrower column.
        QLabel* number = makeCardLabel(QStringLiteral("10"), 11, 1.0, ratings);
        QFont bold = number->font();
        bold.setBold(true);
        number->setFont(bold);
        // As wide as the widest rating, so the gauges of every card line up.
        number->setFixedWidth(number->sizeHint().width());
        number->setText(QString::number(value));
        number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(number, row, 1);
        grid->addWidget(new FillingRectanglesView(value, ratings), row, 2, Qt::AlignVCenter);
    };
    addRow(0, QStringLiteral("Speed"), speed);
    addRow(1, QStringLiteral("Accuracy"), accuracy);
    ratings->setAccessibleName(QStringLiteral("Speed %1, accuracy %2").arg(speed).arg(accuracy));
    return ratings;
}

// `target_` is the value last asked for and `shown_` the one painted; both start equal, so the
// first paint is not animated.
CircularProgressView::CircularProgressView(double progress, int width, int lineWidth, QWidget* parent)
    : QWidget(parent), target_(progress), shown_(progress), width_(width), lineWidth_(lineWidth) {
    setFixedSize(width, width);
    // Clicks go to the widget beneath, such as the DownloadControl that the ring lies on.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    animation_.setDuration(250);
    animation_.setEasingCurve(QEasingCurve::OutCubic);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        shown_ = value.toDouble();
        update();
    });
}

void CircularProgressView::setProgress(double progress) {
    // Compared with the target and not with the painted value, so repeated reports of the same
    // progress let a running animation finish instead of restarting it.
    if (progress == target_) {
        return;
    }
    target_ = progress;
    animation_.stop();
    // Continues from what is on screen: if the ring heads for 0.5 and 0.6 arrives when 0.35 is
    // painted, it runs from 0.35 to 0.6 without a jump.
    animation_.setStartValue(shown_);
    animation_.setEndValue(progress);
    animation_.start();
}

void CircularProgressView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the circle's edge, so the diameter is one line width less than the
    // widget: 30 wide with a line of 3 gives 27 at offset 1.5, and the stroke just fits.
    const qreal side = std::min(width(), height()) - lineWidth_;
    const QRectF circle((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    QColor accent = KitColors::accent(palette());
    // At a target of 0 there is no track, though an arc may still be seen while it shrinks back to
    // nothing.
    if (target_ != 0.0) {
        QColor track = accent;
        track.setAlphaF(0.3);
        painter.setPen(QPen(track, lineWidth_));
        painter.drawEllipse(circle);
    }
    const double fraction = std::clamp(shown_, 0.0, 1.0);
    if (fraction > 0) {
        painter.setPen(QPen(accent, lineWidth_, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. 90 * 16 puts
        // the start at the top, and the minus sign makes the arc run clockwise: 0.25 gives -1440,
        // a quarter turn.
        painter.drawArc(circle, 90 * 16, -qRound(fraction * 360 * 16));
    }
}

// `row` is an output: it is overwritten with the card's horizontal layout, to which the caller
// adds its widgets. The card owns it once addLayout has run.
SettingsCard* makeModelCardFrame(QHBoxLayout*& row, QWidget* parent) {
    auto* card = new SettingsCard(parent);
    card->contentLayout()->setContentsMargins(12, 8, 12, 8);
    row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    card->contentLayout()->addLayout(row);
    return card;
}

// `below` may be null; otherwise the column takes it over and places it under the name.
QWidget* makeModelNameColumn(const QString& name, QWidget* below, QWidget* parent) {
    auto* column = new QWidget(parent);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // A name longer than the card has room for ends in "…"; the whole name is its tooltip.
    auto* title = new ElidedLabel(QString(), column);
    title->setElideMode(Qt::ElideRight);
    title->setObjectName(QStringLiteral("modelName"));
    QFont semibold = title->font();
    semibold.setPixelSize(14);
    semibold.setWeight(QFont::DemiBold);
    title->setFont(semibold);
    title->setFullText(name);
    layout->addWidget(title);
    if (below) {
        below->setParent(column);
        layout->addWidget(below);
    }
    return column;
}

QLabel* makeCardLabel(const QString& text, int pixelSize, qreal opacity, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    if (opacity < 1.0) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, KitColors::textAt(palette, opacity));
        label->setPalette(palette);
    }
    return label;
}

DownloadControl::DownloadControl(int symbolSize, int ringWidth, int ringLineWidth, QWidget* parent)
    : QAbstractButton(parent), symbolSize_(symbolSize), ringWidth_(ringWidth),
      ring_(new CircularProgressView(0, ringWidth, ringLineWidth, this)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(sizeHint());
}

// The larger of the two sizes, so that neither the symbol nor the ring is cut off.
QSize DownloadControl::sizeHint() const {
    const int side = std::max(symbolSize_, ringWidth_);
    return {side, side};
}

// Without a `color` the symbol takes the palette's text colour at each paint. Without
// `ringProgress` the ring is hidden and keeps its old value, whereas 0.0 leaves it visible and
// lets it run back to empty.
void DownloadControl::setAppearance(const QString& symbol, std::optional<QColor> color,
                                    std::optional<double> ringProgress, const QString& accessibleName) {
    symbol_ = symbol;
    color_ = color;
    ring_->setVisible(ringProgress.has_value());
    if (ringProgress) {
        ring_->setProgress(*ringProgress);
    }
    setAccessibleName(accessibleName);
    setToolTip(accessibleName);
    update();
}

void DownloadControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor color = color_.value_or(palette().color(QPalette::WindowText));
    if (isDown()) {
        color = color.darker(130);
    }
    // The ring sits around the symbol: the symbol shrinks a little when the ring is as wide.
    const bool ringDrawn = ring_->isVisible() && ring_->progress() > 0;
    // With sizes 30 and 30 the symbol is drawn at 30 * 2 / 3 = 20 while the ring shows progress; a
    // ring wider than the symbol leaves it at full size.
    const int size = ringDrawn && ringWidth_ <= symbolSize_ ? symbolSize_ * 2 / 3 : symbolSize_;
    painter.drawPixmap(QPoint((width() - size) / 2, (height() - size) / 2),
                       Symbols::pixmap(symbol_, color, size, devicePixelRatioF()));
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(KitColors::accent(palette()), 1.5));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
    }
}

void DownloadControl::resizeEvent(QResizeEvent*) {
    // The ring is in no layout, so it has to be centred by hand whenever the size changes.
    ring_->move((width() - ring_->width()) / 2, (height() - ring_->height()) / 2);
}

void DownloadControl::enterEvent(QEnterEvent*) {
    Q_EMIT hoverChanged(true);
}

void DownloadControl::leaveEvent(QEvent*) {
    Q_EMIT hoverChanged(false);
}

// Returns at once with the alert open; `onDelete` runs later, if the user presses Delete, and must
// not be empty. Whatever it captures has to be valid until then.
QMessageBox* askToDeleteModel(QWidget* parent, const QString& name, std::function<void()> onDelete) {
    QMessageBox* alert = makeWindowAlert(
        QMessageBox::Warning, QStringLiteral("Are you sure?"),
        QStringLiteral("This will permanently delete the ") + name + QStringLiteral(" model file"), parent);
    QPushButton* remove = alert->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    // Return falls on Cancel, so a hasty key press deletes nothing.
    alert->setDefaultButton(alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole));
    QObject::connect(remove, &QPushButton::clicked, alert, [onDelete = std::move(onDelete)] { onDelete(); });
    alert->open();
    return alert;
}

QWidget* makeActionColumn(QWidget* top, const QString& caption, QWidget* parent) {
    auto* column = new QWidget(parent);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(1);
    top->setParent(column);
    layout->addWidget(top, 0, Qt::AlignHCenter);
    QLabel* shown = makeCardLabel(caption, 10, 0.7, column);
    layout->addWidget(shown, 0, Qt::AlignHCenter);
    // Wider only for a caption that needs it (a size such as "12.88 GB").
    column->setFixedWidth(qMax(40, shown->sizeHint().width()));
    return column;
}

void showDeleteState(DownloadControl* control, const Model& model, bool hovered) {
    control->setAppearance(QStringLiteral("minus.circle"),
                           hovered ? KitColors::error(control->palette())
                                   : KitColors::secondary(control->palette()),
                           std::nullopt, QStringLiteral("Delete ") + model.displayName());
}

QWidget* makeDeleteColumn(DownloadControl*& control, const Model& model, QWidget* parent) {
    control = new DownloadControl(30, 30, 3);
    showDeleteState(control, model, false);
    // Captures copies of the pointer and the model, because the handler may run after the caller's
    // `model` is gone.
    QObject::connect(control, &DownloadControl::hoverChanged, control,
                     [control, model](bool hovered) { showDeleteState(control, model, hovered); });
    return makeActionColumn(control, QStringLiteral("Delete"), parent);
}

// A progress of 0 counts as not downloading, and the control offers Download; anything above turns
// it into a stop button with the ring at that value. Both branches set symbol, colour, ring and
// name together, so nothing of the previous state is left over.
void showTransferState(DownloadControl* control, const Model& model, double progress) {
    if (progress > 0) {
        control->setAppearance(QStringLiteral("stop.circle"), std::nullopt, progress,
                               QStringLiteral("Stop downloading ") + model.displayName());
    } else {
        control->setAppearance(QStringLiteral("arrow.down.circle.fill"),
                               KitColors::accent(control->palette()), 0.0,
                               QStringLiteral("Download ") + model.displayName());
    }
}

// Both connections end when `receiver` is destroyed, so what `refresh` uses must live as long as
// that. The signals carry the id of the model concerned, hence the check. Calling this twice for
// the same receiver and model makes `refresh` run twice per change.
void onDownloadChanges(ModelManager& manager, const QString& modelId, QObject* receiver,
                       std::function<void()> refresh) {
    QObject::connect(&manager, &ModelManager::downloadStateChanged, receiver,
                     [modelId, refresh](const QString& id) {
                         if (id == modelId) {
                             refresh();
                         }
                     });
    QObject::connect(&manager, &ModelManager::downloadFailed, receiver,
                     [modelId, refresh](const QString& id) {
                         if (id == modelId) {
                             refresh();
                         }
                     });
}
