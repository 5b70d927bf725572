#include "Views/Kit/ResizingTextView.h"

#include "Views/Kit/KitColors.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QTextLayout>
#include <QVariantAnimation>
#include <algorithm>

namespace {
constexpr qreal cornerRadius = 10;
} // namespace

ResizingTextView::ResizingTextView(ResizingTextViewOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), editor_(new TextView(this)),
      ringAnimation_(new QVariantAnimation(this)) {
    if (options_.font) {
        editor_->setFont(*options_.font);
    }
    editor_->setEditable(options_.isEditable);
    editor_->setSelectable(options_.isSelectable);
    editor_->setScrollable(options_.isScrollable);
    editor_->setCanHaveNewLineCharacters(options_.canHaveNewLineCharacters);
    if (options_.placeholder) {
        editor_->setPlaceholderText(*options_.placeholder);
        editor_->setAccessibleName(*options_.placeholder);
    }
    if (options_.lineLimit == 1) {
        editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
    }
    if (!options_.isEditable) {
        editor_->setFocusPolicy(options_.isSelectable ? Qt::ClickFocus : Qt::NoFocus);
    }
    editor_->setOnFocusChanged([this](bool focused) { focusChanged(focused); });
    connect(editor_, &TextView::textEdited, this, &ResizingTextView::textEdited);
    connect(editor_->document(), &QTextDocument::contentsChanged, this, [this] { updateGeometry(); });
    // The editor lays its text out again at its own width (also when it is first shown): the
    // lines may be more or fewer than when the height was last asked for.
    connect(editor_->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { updateGeometry(); });

    ringAnimation_->setDuration(200);
    ringAnimation_->setEasingCurve(QEasingCurve::InOutQuad);
    ringAnimation_->setStartValue(0.0);
    ringAnimation_->setEndValue(1.0);
    connect(ringAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        ringOpacity_ = value.toReal();
        ringScale_ = 1.03 - 0.03 * ringOpacity_;
        update();
    });

    if (options_.isEditable) {
        setCursor(Qt::IBeamCursor);
    }
    const bool fills = options_.isEditable && options_.isScrollable;
    setSizePolicy(options_.hasGreedyWidth ? QSizePolicy::Expanding : QSizePolicy::Preferred,
                  fills ? QSizePolicy::Expanding : QSizePolicy::Fixed);
}

ResizingTextView::~ResizingTextView() {
    // The editor goes after this object; its last signals and focus changes must not reach it.
    editor_->setOnFocusChanged(nullptr);
    editor_->document()->documentLayout()->disconnect(this);
    editor_->document()->disconnect(this);
    editor_->disconnect(this);
}

QMargins ResizingTextView::padding() const {
    if (!options_.isEditable) {
        return {};
    }
    const int bottom = verticalPadding + (options_.canHaveNewLineCharacters ? bottomSpaceForNewLines : 0);
    return {horizontalPadding + ringMargin, verticalPadding + ringMargin, horizontalPadding + ringMargin,
            bottom + ringMargin};
}

int ResizingTextView::lineCount() const {
    // The editor lays its blocks out only as it draws them; a block it has not drawn yet would
    // count as one line however far it wraps, and the box would scroll its first line away.
    const auto* documentLayout =
        qobject_cast<const QPlainTextDocumentLayout*>(editor_->document()->documentLayout());
    int lines = 0;
    for (QTextBlock block = editor_->document()->begin(); block.isValid(); block = block.next()) {
        if (documentLayout) {
            documentLayout->ensureBlockLayout(block);
        }
        const QTextLayout* layout = block.layout();
        lines += layout && layout->lineCount() > 0 ? layout->lineCount() : 1;
    }
    lines = qMax(1, lines);
    if (options_.lineLimit) {
        lines = qMin(lines, qMax(1, *options_.lineLimit));
    }
    return lines;
}

QSize ResizingTextView::sizeHint() const {
    const QFontMetrics metrics(editor_->font());
    const QMargins space = padding();
    // The plain text editor counts its last line as shown only with a row of pixels to spare
    // below it; without that row the text scrolls by a line and hides its first.
    const int height = lineCount() * metrics.lineSpacing() + 1 + space.top() + space.bottom();
    int width = 200;
    if (!options_.hasGreedyWidth) {
        // The longest line of the text, or one space when it is empty.
        int longest = metrics.horizontalAdvance(QLatin1Char(' '));
        for (const QString& line : editor_->text().split(QLatin1Char('\n'))) {
            longest = qMax(longest, metrics.horizontalAdvance(line));
        }
        width = longest + 2;
    }
    return {width + space.left() + space.right(), height};
}

void ResizingTextView::resizeEvent(QResizeEvent* event) {
    editor_->setGeometry(rect().marginsRemoved(padding()));
    QWidget::resizeEvent(event);
    updateGeometry();
}

void ResizingTextView::mousePressEvent(QMouseEvent* event) {
    // The whole box is the field: a click in its padding puts the caret at the nearest text.
    if (!options_.isEditable || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    QWidget* viewport = editor_->viewport();
    const QPoint inViewport = viewport->mapFrom(this, event->position().toPoint());
    const QPoint nearest(std::clamp(inViewport.x(), 0, qMax(0, viewport->width() - 1)),
                         std::clamp(inViewport.y(), 0, qMax(0, viewport->height() - 1)));
    editor_->setFocus(Qt::MouseFocusReason);
    editor_->setTextCursor(editor_->cursorForPosition(nearest));
    event->accept();
}

void ResizingTextView::focusChanged(bool focused) {
    focused_ = focused && options_.isEditable;
    ringAnimation_->stop();
    if (focused_) {
        ringAnimation_->start();
    } else {
        ringOpacity_ = 0;
        ringScale_ = 1.03;
        update();
    }
}

void ResizingTextView::paintEvent(QPaintEvent*) {
    if (!options_.isEditable) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(ringMargin, ringMargin, -ringMargin, -ringMargin);
    QPainterPath shape;
    shape.addRoundedRect(box, cornerRadius, cornerRadius);
    painter.fillPath(shape, palette().color(QPalette::Base));
    // The border lies inside the box.
    QPainterPath border;
    border.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    painter.setPen(QPen(KitColors::textAt(palette(), 0.2), 1));
    painter.drawPath(border);
    if (ringOpacity_ > 0) {
        QColor ring = KitColors::accent(palette());
        ring.setAlphaF(float(0.5 * ringOpacity_));
        const QPointF centre = box.center();
        painter.translate(centre);
        painter.scale(ringScale_, ringScale_);
        painter.translate(-centre);
        painter.setPen(QPen(ring, 4));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, cornerRadius, cornerRadius);
    }
}
