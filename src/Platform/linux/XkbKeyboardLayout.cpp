#include "Platform/linux/XkbKeyboardLayout.h"

#include "Platform/linux/X11Keymap.h"
#include "Platform/linux/XkbGroups.h"

std::unique_ptr<XkbKeyboardLayout> XkbKeyboardLayout::create() {
    auto connection = X11Connection::open();
    if (!connection) {
        return nullptr;
    }
    return std::unique_ptr<XkbKeyboardLayout>(new XkbKeyboardLayout(std::move(connection)));
}

XkbKeyboardLayout::XkbKeyboardLayout(std::unique_ptr<X11Connection> connection)
    : connection_(std::move(connection)) {}

std::optional<QString> XkbKeyboardLayout::translate(int carbonKeyCode) const {
    const std::lock_guard lock(mutex_);
    const auto keymap = X11Keymap::load(connection_->display());
    return keymap.text(carbonKeyCode, XkbGroups::current(connection_->display()).value_or(0));
}

std::map<int, QString> XkbKeyboardLayout::translateAll(int lastCarbonKeyCode) const {
    const std::lock_guard lock(mutex_);
    const auto keymap = X11Keymap::load(connection_->display());
    const int group = XkbGroups::current(connection_->display()).value_or(0);
    std::map<int, QString> texts;
    for (int code = 0; code <= lastCarbonKeyCode; ++code) {
        if (auto text = keymap.text(code, group)) {
            texts.emplace(code, std::move(*text));
        }
    }
    return texts;
}

std::optional<QString> XkbKeyboardLayout::currentLayoutName() const {
    const std::lock_guard lock(mutex_);
    Display* display = connection_->display();
    const QStringList names = XkbGroups::names(display);
    const QString name = names.value(XkbGroups::current(display).value_or(0));
    if (name.isNull()) {
        return std::nullopt;
    }
    return name;
}
