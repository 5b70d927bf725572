#pragma once

// Shows HTML made by the Markdown converter on the window's own background: 14-pixel text with
// a line height of 1.25 inside a 20-pixel margin, larger first and second headings, full-width
// tables with gray borders, wrapping preformatted text. Every new body is laid out at once (the
// same body again is not laid out anew), the view scrolls to its end and reports the document's
// height, so the owner can size it. Links open in the browser, and only http and https ones.

#include "Views/Kit/DesktopActions.h"

#include <QTextBrowser>

class HtmlView : public QTextBrowser {
    Q_OBJECT
public:
    explicit HtmlView(DesktopActions desktop, QWidget* parent = nullptr);

    void setBody(const QString& html);
    const QString& body() const { return body_; }
    // The laid-out document's height at the view's width, margins included.
    int documentHeight() const;

Q_SIGNALS:
    // After every new body and every change of width.
    void documentHeightChanged(int height);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyStyle();
    void render();
    void report();
    void reportAndShowEnd();

    DesktopActions desktop_;
    QString body_;
};
