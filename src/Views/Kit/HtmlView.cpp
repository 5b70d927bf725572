#include "Views/Kit/HtmlView.h"

#include "Foundation/Logging.h"
#include "Views/Kit/KitColors.h"

#include <QEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <cmath>

HtmlView::HtmlView(DesktopActions desktop, QWidget* parent)
    : QTextBrowser(parent), desktop_(std::move(desktop)) {
    setFrameShape(QFrame::NoFrame);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    // Selecting with the mouse needs no focus: the window never takes it.
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; }"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    document()->setDocumentMargin(20);
    // Each level of a list stands this much further in than the one around it.
    document()->setIndentWidth(24);
    applyStyle();
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& address) {
        const QString scheme = address.scheme().toLower();
        if (scheme == u"http" || scheme == u"https") {
            desktop_.openUrl(address);
        } else {
            Logging::debug({"Link not opened:", address.toString()});
        }
    });
}

void HtmlView::applyStyle() {
    const QString border =
        KitColors::isDark(palette()) ? QStringLiteral("#737373") : QStringLiteral("#a3a3a3");
    document()->setDefaultStyleSheet(
        // Rules name the elements the converter writes: a rule for every element would be matched
        // against each cell and word of a long text, for the same look.
        QStringLiteral("p, h1, h2, h3, h4, h5, h6, ul, ol, li, pre, hr, table { margin: 0; }"
                       "h3, h4, h5, h6, code, pre { font-size: 14px; }"
                       "body { line-height: 125%; }"
                       "h1 { font-size: 24px; } h2 { font-size: 20px; }"
                       "p, h1, h2, h3, h4, h5, h6 { margin-bottom: 7px; }"
                       "table { border-collapse: collapse; width: 100%; border: 1px solid %1; }"
                       "td, th { vertical-align: top; text-align: left; padding: 4px; border: 1px solid %1; }"
                       "ul, ol { margin-left: 0px; }"
                       "pre { white-space: pre-wrap; }")
            .arg(border));
    QFont bodyFont = font();
    bodyFont.setPixelSize(14);
    document()->setDefaultFont(bodyFont);
}

void HtmlView::setBody(const QString& html) {
    // The window refreshes often with the same text; laying it out anew would only cost time.
    if (html != body_) {
        body_ = html;
        render();
    }
    reportAndShowEnd();
}

void HtmlView::render() {
    // The table's width is an attribute to the text engine, not a style.
    QString page = body_;
    page.replace(QStringLiteral("<table>"), QStringLiteral("<table width=\"100%\" cellspacing=\"0\">"));
    page.replace(QStringLiteral("<strike>"), QStringLiteral("<s>"))
        .replace(QStringLiteral("</strike>"), QStringLiteral("</s>"));
    // The scroll bar stays as it is while the new text replaces the old: the old text going would
    // hide it and widen the page, and a long new text would be laid out at that width first and
    // again once the bar is back.
    const bool barTakesRoom = viewport()->width() < contentsRect().width();
    setVerticalScrollBarPolicy(barTakesRoom ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setHtml(page);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

int HtmlView::documentHeight() const {
    // The text engine keeps the document at the viewport's width; setting the same width again
    // would lay the whole text out anew.
    if (document()->textWidth() != viewport()->width()) {
        document()->setTextWidth(viewport()->width());
    }
    return static_cast<int>(std::ceil(document()->size().height()));
}

void HtmlView::report() {
    Q_EMIT documentHeightChanged(documentHeight());
}

void HtmlView::reportAndShowEnd() {
    report();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void HtmlView::resizeEvent(QResizeEvent* event) {
    QTextBrowser::resizeEvent(event);
    // Only a new width lays the text out anew; the owner sets the height.
    if (event->oldSize().width() != event->size().width()) {
        report();
    }
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void HtmlView::changeEvent(QEvent* event) {
    QTextBrowser::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        applyStyle();
        render();
        reportAndShowEnd();
    }
}
