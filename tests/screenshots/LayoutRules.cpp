/*
 * Measures the live widgets of a shown window and reports each broken layout rule as a line of
 * text. faultsOf gathers the visible descendants once, then passes that list and one shared fault
 * list through the geometry, overlap, text and scrolling checks. wheelEdits goes further and sends
 * wheel turns to the value controls, comparing value and page position before and after, so it can
 * move the window's pages. Both need a window that is already shown and laid out, since hidden or
 * empty widgets are left out. The checks keep no state between calls.
 */
#include "LayoutRules.h"

#include "Views/Onboarding/KeyCapsView.h"
#include "Views/Recording/KeyCap.h"
#include "support/WheelTurn.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>

namespace LayoutRules {

namespace {

// The text a user reads on the widget itself. Kinds of widget not handled here give an empty
// string, and describe then falls back to the object name.
QString shownText(const QWidget* widget) {
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        return label->text();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        return button->text();
    }
    if (const auto* cap = qobject_cast<const KeyCap*>(widget)) {
        return cap->label();
    }
    return {};
}

// The widget's class and what it says, and the nearest of our own widgets around it.
QString describe(const QWidget* widget) {
    const auto named = [](const QWidget* shown) {
        // The accessible name wins over the shown text, and the object name is the last resort.
        // simplified() folds line breaks into spaces, which keeps a fault on one line.
        QString text = shown->accessibleName().isEmpty() ? shownText(shown) : shown->accessibleName();
        text = (text.isEmpty() ? shown->objectName() : text).simplified();
        // A text of 41 characters or more becomes its first 39 and an ellipsis, 40 in all; one of
        // exactly 40 stays whole.
        if (text.size() > 40) {
            text = text.left(39) + u'…';
        }
        const QString kind = QString::fromLatin1(shown->metaObject()->className());
        return text.isEmpty() ? kind : kind + QStringLiteral(" \"") + text + u'"';
    };
    QString description = named(widget);
    for (const QWidget* above = widget->parentWidget(); above; above = above->parentWidget()) {
        // Qt's own classes start with Q, so plain containers and viewports are passed over on the
        // way up. If no other class is found, the widget's own description stands alone.
        if (!QString::fromLatin1(above->metaObject()->className()).startsWith(u'Q')) {
            return description + QStringLiteral(" in ") + named(above);
        }
    }
    return description;
}

QString geometry(const QRect& rect) {
    return QStringLiteral("%1x%2 at %3,%4").arg(rect.width()).arg(rect.height()).arg(rect.x()).arg(rect.y());
}

std::vector<QWidget*> shownWidgets(QWidget* window) {
    std::vector<QWidget*> shown;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        // findChildren also returns the contents of dialogs that are children of this window, and
        // the window() test leaves those to their own check. isVisible() stays true for a widget
        // that is scrolled away or covered, so such widgets are in the list. The window itself is
        // not, which means that each widget returned has a parent.
        if (widget->window() == window && widget->isVisible() && !widget->size().isEmpty()) {
            shown.push_back(widget);
        }
    }
    return shown;
}

// What a scroll area scrolls: its size is the content's, not a place on the screen.
bool isScrolledContent(const QWidget* widget) {
    const QWidget* parent = widget->parentWidget();
    // The content of a scroll area is a child of the viewport, and the viewport is a child of the
    // area, hence the two steps up. Widgets deeper inside the content do not match and are held to
    // their parents as usual.
    const auto* area = parent ? qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()) : nullptr;
    return area && area->viewport() == parent;
}

// The part of the widget its window shows, in the window's coordinates.
QRect visibleRect(const QWidget* widget, const QWidget* window) {
    // Starts from the whole widget and cuts it down by each ancestor. A button 30 high at y 700
    // inside a viewport that ends at y 600 leaves an empty rectangle, which tells callers that it
    // is scrolled out of view.
    QRect rect(widget->mapTo(window, QPoint()), widget->size());
    for (const QWidget* above = widget->parentWidget(); above && above != window;
         above = above->parentWidget()) {
        rect &= QRect(above->mapTo(window, QPoint()), above->size());
    }
    return rect & window->rect();
}

// Whether the part of `top`'s ancestry that lies over `covered` spans the whole widget both are in.
bool isBackdrop(const QWidget* top, const QWidget* covered) {
    // Climbs from `top` until the next parent also holds `covered`, which leaves `over` as a
    // direct child of their common ancestor. Its geometry is then in that ancestor's coordinates
    // and can be compared with rect(). A sheet's field on a holder of 400x300 in a window of
    // 400x300 counts as a backdrop; the same field placed directly in the window does not.
    const QWidget* over = top;
    while (over->parentWidget() && !over->parentWidget()->isAncestorOf(covered)) {
        over = over->parentWidget();
    }
    const QWidget* common = over->parentWidget();
    return common && over->geometry().contains(common->rect());
}

// Read-only text views are left out, as they take no typing. Scroll bars do count, being
// QAbstractSliders.
bool isInteractive(const QWidget* widget) {
    if (const auto* text = qobject_cast<const QTextEdit*>(widget)) {
        return !text->isReadOnly();
    }
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(widget)) {
        return !text->isReadOnly();
    }
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
           qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSlider*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QAbstractItemView*>(widget) ||
           qobject_cast<const KeyCap*>(widget) || qobject_cast<const KeyCapsView*>(widget);
}

void checkWindowOnScreen(QWidget* window, QStringList& faults) {
    const QRect available = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    // Size is tested first because a frame larger than the screen cannot lie inside it either; the
    // else keeps that to one fault per window.
    if (frame.width() > available.width() || frame.height() > available.height()) {
        faults << QStringLiteral("window-too-large: %1 is %2, the screen's available area %3")
                      .arg(describe(window), geometry(frame), geometry(available));
    } else if (!available.contains(frame)) {
        faults << QStringLiteral("inside-screen: %1 is %2, the screen's available area %3")
                      .arg(describe(window), geometry(frame), geometry(available));
    }
}

void checkInsideParents(const std::vector<QWidget*>& shown, QStringList& faults) {
    for (const QWidget* widget : shown) {
        const QWidget* parent = widget->parentWidget();
        // geometry() is in the parent's coordinates, so it is compared with the parent's rect(),
        // which starts at 0,0. Scrolled content is exempt because it is meant to outgrow its
        // viewport.
        if (!isScrolledContent(widget) && !parent->rect().contains(widget->geometry())) {
            faults << QStringLiteral("inside-window: %1 is %2, outside %3 (%4x%5)")
                          .arg(describe(widget), geometry(widget->geometry()), describe(parent))
                          .arg(parent->width())
                          .arg(parent->height());
        }
    }
}

void checkOverlaps(QWidget* window, const std::vector<QWidget*>& shown, QStringList& faults) {
    std::vector<std::pair<QWidget*, QRect>> controls;
    for (QWidget* widget : shown) {
        const QRect visible = visibleRect(widget, window);
        if (isInteractive(widget) && !visible.isEmpty()) {
            controls.emplace_back(widget, visible);
        }
    }
    // A control under another widget gets none of the clicks meant for it (unless that widget lies
    // over everything around it: a sheet's backdrop that holds the page while the sheet is open,
    // and the sheet's own controls may lie over the page's).
    std::erase_if(controls, [&](const std::pair<QWidget*, QRect>& entry) {
        const auto& [control, visible] = entry;
        // childAt gives the deepest widget at the centre of the visible part. Finding the control
        // itself, something inside it or something around it is no overlap.
        const QWidget* top = window->childAt(visible.center());
        if (!top || top == control || control->isAncestorOf(top) || top->isAncestorOf(control)) {
            return false;
        }
        // A control under a backdrop leaves the list, so the pairs below do not set it against the
        // sheet's own controls.
        if (isBackdrop(top, control)) {
            return true;
        }
        faults << QStringLiteral("overlap: %1 lies under %2").arg(describe(control), describe(top));
        // The control stays in the list after its fault and still takes part in the comparison of
        // pairs.
        return false;
    });
    // Starting the second index after the first looks at each pair once. Controls nested in one
    // another, such as the line edit inside a spin box, share their area by design and are passed
    // over.
    for (size_t first = 0; first < controls.size(); ++first) {
        for (size_t second = first + 1; second < controls.size(); ++second) {
            const auto& [one, oneRect] = controls[first];
            const auto& [other, otherRect] = controls[second];
            const QRect common = oneRect & otherRect;
            if (!common.isEmpty() && !one->isAncestorOf(other) && !other->isAncestorOf(one)) {
                faults << QStringLiteral("overlap: %1 and %2 share %3")
                              .arg(describe(one), describe(other), geometry(common));
            }
        }
    }
}

void checkTexts(const std::vector<QWidget*>& shown, QStringList& faults) {
    for (QWidget* widget : shown) {
        // A key cap shows its whole label or is cut.
        if (auto* cap = qobject_cast<KeyCap*>(widget); cap && cap->width() < cap->sizeHint().width()) {
            faults << QStringLiteral("text-cut: %1 is %2 wide, its text needs %3")
                          .arg(describe(cap))
                          .arg(cap->width())
                          .arg(cap->sizeHint().width());
        }
        auto* label = qobject_cast<QLabel*>(widget);
        if (!label || label->text().isEmpty()) {
            continue;
        }
        // QLabel's own measure of the text it shows: the longest word when it wraps, the whole
        // line when it does not (a subclass may claim less to be squeezed, and then elide). A
        // label that lays out its own lines (it has a height for each width without QLabel's
        // word wrap) breaks inside a word too, so only its height can fall short.
        const bool wrapsAnywhere = label->hasHeightForWidth() && !label->wordWrap();
        // The qualified call goes past any override in a subclass, so a label that claims a
        // smaller minimum is still measured by its full text. A width of 0 switches the width test
        // off for labels that break inside words.
        const int width = wrapsAnywhere ? 0 : label->QLabel::minimumSizeHint().width();
        // Asked at the label's present width, since a narrower label needs more lines. A
        // WrappingLabel with a long path, 200 wide but one line high, is therefore reported for
        // its height.
        const int height = label->heightForWidth(label->width());
        if (label->width() < width) {
            faults << QStringLiteral("text-cut: %1 is %2 wide, its text needs %3")
                          .arg(describe(label))
                          .arg(label->width())
                          .arg(width);
        } else if (label->height() < height) {
            faults << QStringLiteral("text-cut: %1 is %2 high, its text needs %3")
                          .arg(describe(label))
                          .arg(label->height())
                          .arg(height);
        }
    }
}

void checkScrolling(const std::vector<QWidget*>& shown, QStringList& faults) {
    for (QWidget* widget : shown) {
        const auto* area = qobject_cast<QAbstractScrollArea*>(widget);
        if (!area) {
            continue;
        }
        for (const auto& [bar, direction] :
             {std::pair{area->horizontalScrollBar(), QStringLiteral("wider")},
              std::pair{area->verticalScrollBar(), QStringLiteral("taller")}}) {
            // A range above zero means there is content outside the viewport, and the length of
            // the range is what the fault reports. The range exists even when the bar's policy
            // hides it, which is how content that is too wide shows up in an area with its
            // horizontal bar switched off.
            if (bar->maximum() > bar->minimum() && !bar->isVisible()) {
                faults << QStringLiteral("scroll-unreachable: the content of %1 is %2 px %3 than what it "
                                         "shows, without a scroll bar")
                              .arg(describe(widget))
                              .arg(bar->maximum() - bar->minimum())
                              .arg(direction);
            }
        }
    }
}

// The last cast is unchecked: callers must pass a combo box, a slider or a spin box, which are the
// kinds wheelEdits collects.
QString valueOf(const QWidget* control) {
    if (const auto* popUp = qobject_cast<const QComboBox*>(control)) {
        return popUp->currentText();
    }
    if (const auto* slider = qobject_cast<const QAbstractSlider*>(control)) {
        return QString::number(slider->value());
    }
    return static_cast<const QAbstractSpinBox*>(control)->text();
}

// The scroll area the control is on, if any.
QScrollArea* pageOf(const QWidget* control) {
    for (QWidget* above = control->parentWidget(); above; above = above->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(above)) {
            return area;
        }
    }
    return nullptr;
}

} // namespace

QStringList faultsOf(QWidget* window) {
    QStringList faults;
    const std::vector<QWidget*> shown = shownWidgets(window);
    checkWindowOnScreen(window, faults);
    checkInsideParents(shown, faults);
    checkOverlaps(window, shown, faults);
    checkTexts(shown, faults);
    checkScrolling(shown, faults);
    return faults;
}

QStringList wheelEdits(QWidget* window) {
    // A wheel turn may make the page rebuild itself and delete controls still waiting in this
    // list. QPointer turns null when that happens, where a plain pointer would dangle.
    std::vector<QPointer<QWidget>> controls;
    for (QWidget* widget : shownWidgets(window)) {
        // A scroll bar is a QAbstractSlider too, but moving it with the wheel is what it is for.
        if (widget->isEnabled() && !qobject_cast<QScrollBar*>(widget) &&
            (qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractSlider*>(widget) ||
             qobject_cast<QAbstractSpinBox*>(widget))) {
            controls.emplace_back(widget);
        }
    }
    QStringList faults;
    for (const QPointer<QWidget>& control : controls) {
        if (!control || !control->isVisible()) {
            continue; // the page was rebuilt under it
        }
        QScrollArea* page = pageOf(control);
        if (page) {
            page->ensureWidgetVisible(control);
        }
        // The rule is about controls without the focus, and one that has it may rightly take the
        // wheel.
        control->clearFocus();
        const QString value = valueOf(control);
        // Taken before the wheel turns, because the control may no longer exist when the fault is
        // written.
        const QString description = describe(control);
        const QPointer<QScrollBar> bar = page ? page->verticalScrollBar() : nullptr;
        bool scrolled = false;
        bool edited = false;
        // Both directions are needed: a value at its limit changes one way only, and a page at its
        // top or bottom scrolls one way only.
        for (const int angle : {-120, 120}) {
            // Read again before each turn, so a page that goes down and then back to where it
            // began still counts as scrolled.
            const int barAt = bar ? bar->value() : 0;
            WheelTurn::over(control, angle);
            scrolled = scrolled || (bar && bar->value() != barAt);
            // A control deleted by the turn counts as edited. The fault then names the old value
            // alone, and the loop stops because there is nothing left to turn over.
            edited = !control || valueOf(control) != value;
            if (edited) {
                faults << QStringLiteral("wheel-edits: the wheel changed %1 from \"%2\"%3 without the focus")
                              .arg(description, value,
                                   control ? QStringLiteral(" to \"%1\"").arg(valueOf(control)) : QString());
                break;
            }
        }
        // Scrolling is demanded only where the page has somewhere to go. A page that fits its
        // viewport has an empty range and passes.
        if (!edited && bar && bar->maximum() > bar->minimum() && !scrolled) {
            faults
                << QStringLiteral("wheel-edits: the wheel over %1 did not scroll the page").arg(description);
        }
    }
    return faults;
}

} // namespace LayoutRules
