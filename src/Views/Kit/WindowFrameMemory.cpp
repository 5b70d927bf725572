/*
 * Carries a window's frame between runs. restore() reads the stored frame, checks it and applies
 * it, or leaves the placing to WindowFit. From then on the event filter watches the window: moves
 * and resizes start a delay timer, hiding saves at once, and both end in save(), which writes only
 * a frame that differs from the stored one.
 */
#include "Views/Kit/WindowFrameMemory.h"

#include "Foundation/Logging.h"
#include "Platform/UserDefaults.h"
#include "Views/Kit/WindowFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace {

constexpr int saveDelayMilliseconds = 500;

QString keyFor(const QString& name) {
    return QStringLiteral("windowFrame.") + name;
}

} // namespace

WindowFrameMemory::WindowFrameMemory(QWidget& window, const QString& name, QSize defaultSize)
    : QObject(&window), window_(window), name_(name), defaultSize_(defaultSize) {
    pendingSave_.setSingleShot(true);
    pendingSave_.setInterval(saveDelayMilliseconds);
    connect(&pendingSave_, &QTimer::timeout, this, &WindowFrameMemory::save);
    window_.installEventFilter(this);
}

QString WindowFrameMemory::key() const {
    return keyFor(name_);
}

std::optional<QRect> WindowFrameMemory::storedFrame(const QString& name) {
    const auto stored = UserDefaults::standard().value(keyFor(name));
    if (!stored || !stored->is_object()) {
        return std::nullopt;
    }
    // Gives no value for a field that is missing, not an integer or out of range. The range is
    // checked before the narrowing to int, so 5000000000 is rejected instead of wrapping, and the
    // limits keep the rectangle's edges far from overflow.
    const auto member = [&stored](const char* field) -> std::optional<int> {
        const auto found = stored->find(field);
        if (found == stored->end() || !found->is_number_integer()) {
            return std::nullopt;
        }
        const auto value = found->get<qint64>();
        if (value < -100'000 || value > 100'000) {
            return std::nullopt;
        }
        return int(value);
    };
    const auto x = member("x");
    const auto y = member("y");
    const auto width = member("width");
    const auto height = member("height");
    if (!x || !y || !width || !height || *width <= 0 || *height <= 0) {
        return std::nullopt;
    }
    return QRect(*x, *y, *width, *height);
}

bool WindowFrameMemory::fitsOnAScreen(const QRect& frame, QSize minimumSize) {
    // A frame below the minimum could not be applied as stored, since the window would come out
    // larger than the rectangle tested below.
    if (frame.width() < minimumSize.width() || frame.height() < minimumSize.height()) {
        return false;
    }
    const auto screens = QGuiApplication::screens();
    // One screen has to hold the whole frame: with two screens 1920 wide side by side, a frame at
    // x 1800 with width 800 is refused.
    return std::any_of(screens.begin(), screens.end(), [&frame](const QScreen* screen) {
        return screen->availableGeometry().contains(frame);
    });
}

void WindowFrameMemory::restore() {
    const auto frame = storedFrame(name_);
    // The larger of the layout's minimum and the one set explicitly counts, for width and height
    // separately.
    if (frame && fitsOnAScreen(*frame, window_.minimumSizeHint().expandedTo(window_.minimumSize()))) {
        window_.resize(frame->size());
        window_.move(frame->topLeft());
        return;
    }
    WindowFit::resizeToFit(&window_, defaultSize_);
}

bool WindowFrameMemory::save() {
    // This write covers a pending one, so hiding the window soon after a move does not save twice.
    pendingSave_.stop();
    // These states have a size that is not the user's own choice; skipping them is no failure,
    // hence true.
    if (window_.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) {
        return true;
    }
    // pos() and move() count the window manager's frame, size() and resize() leave it out, so
    // restore() can apply these values as they are.
    const QPoint place = window_.pos();
    const QSize size = window_.size();
    const nlohmann::json frame{
        {"x", place.x()}, {"y", place.y()}, {"width", size.width()}, {"height", size.height()}};
    if (UserDefaults::standard().value(key()) == frame) {
        return true;
    }
    if (!UserDefaults::standard().setValue(key(), frame)) {
        logError(QStringLiteral("Could not store the frame of the window ") + name_);
        return false;
    }
    return true;
}

bool WindowFrameMemory::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            // Moves before the window is shown, such as those of restore(), are not saved.
            if (window_.isVisible()) {
                // Starting a running timer begins its delay again, so a drag leads to one write,
                // 500 ms after its last event.
                pendingSave_.start();
            }
            break;
        case QEvent::Hide:
            save();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
