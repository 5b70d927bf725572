#pragma once

// The pieces every onboarding page is made of: the application icon at the top, the blank band
// between sections, the title and the line below it, the main button (with its Ctrl+Enter
// shortcut) and the secondary "Back" button, and the column that stacks them centred.
// Colours come from the palette and follow theme changes. Main thread.

#include "Views/Kit/KeyHintButton.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <utility>

class QPushButton;

// The page's main button: the window's text colour behind the window's colour (dark on a light
// theme, light on a dark one), its title and after it "Ctrl+Enter" on a patch of its own, as its
// hint and its shortcut; both read at 4.5:1 at least. A ring in the accent colour around a ring of
// the window's colour shows the keyboard focus on any theme. A disabled button is gray and
// answers neither clicks nor the shortcut.
class OnboardingButton : public KeyHintButton {
    Q_OBJECT
public:
    explicit OnboardingButton(const QString& title, QWidget* parent = nullptr);

    void setTitle(const QString& title) { setLabel(title); }
    // Where the title and the hint's patch are drawn, in the button's coordinates.
    QRect titleRect() const;
    QRect hintRect() const;
    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshLook();
    QFont titleFont() const;
    QFont hintFont() const;
    // The title's and the hint's rectangles, centred in the button's contents.
    std::pair<QRect, QRect> parts() const;

    QColor background_;
    QColor text_;
    QColor focusRing_;
    QColor focusGap_;
};

namespace OnboardingKit {

// The application icon, 128 by 128.
QWidget* appIcon();
// An empty band 40 pixels high between sections.
QWidget* spacer();
// The page title, 20 pixels, and the line below it, 16 pixels; both plain text, wrapped.
QLabel* title(const QString& text);
QLabel* subtitle(const QString& text);
// "Back" and other secondary actions.
QPushButton* secondaryButton(const QString& text);
// A borderless link-like button ("Learn more", "skip this").
QPushButton* linkButton(const QString& text);
// A row of widgets centred horizontally.
QWidget* centredRow(std::initializer_list<QWidget*> widgets, int spacing = 8);
// A label for errors and outcomes: plain text, wrapped, hidden while empty.
QLabel* messageLabel();
void showMessage(QLabel* label, const QString& text, bool isError);

} // namespace OnboardingKit

// The column a page lays out in: the icon, a band, the title and the line below it, then what
// the page adds, then a band and the row of buttons. The page's accessible name is its title.
class OnboardingPageLayout {
public:
    OnboardingPageLayout(QWidget* page, const QString& title, const QString& subtitle);

    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }
    // Adds a widget below the texts, centred.
    void add(QWidget* widget, int spaceBefore = 8);
    // The band and the row of buttons at the bottom.
    void finish(std::initializer_list<QWidget*> buttons);

private:
    QVBoxLayout* layout_;
    QLabel* title_;
    QLabel* subtitle_;
};
