/*
 * Puts an event filter before the control's own wheel handling; the filter is a child of the
 * control and is destroyed with it.
 */
#include "Views/Kit/WheelNeedsFocus.h"

#include <QEvent>
#include <QWidget>

namespace {

class WheelFilter final : public QObject {
public:
    explicit WheelFilter(QWidget* control) : QObject(control), control_(control) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != control_ || event->type() != QEvent::Wheel || control_->hasFocus()) {
            return false;
        }
        // Left unaccepted, the application hands the wheel on to the control's parents.
        event->ignore();
        return true;
    }

private:
    QWidget* control_;
};

} // namespace

namespace WheelNeedsFocus {

void apply(QWidget* control) {
    // Under WheelFocus the wheel would give the control the focus before the filter asks for it,
    // and so pass the test. StrongFocus keeps Tab and click; other policies stay as they are.
    if (control->focusPolicy() == Qt::WheelFocus) {
        control->setFocusPolicy(Qt::StrongFocus);
    }
    control->installEventFilter(new WheelFilter(control));
}

} // namespace WheelNeedsFocus
