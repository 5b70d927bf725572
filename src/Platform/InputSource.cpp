/*
 * Reads one input source's properties by key and runs its selection callback.
 */
#include "Platform/InputSource.h"

InputSource::InputSource(QVariantMap properties, std::function<int()> select)
    : properties_(std::move(properties)), select_(std::move(select)) {}

std::optional<bool> InputSource::isSelectCapable() const {
    const QVariant value = properties_.value(selectCapableProperty);
    // The stored type must match exactly: a number 1 is absent, not converted to true.
    if (value.typeId() != QMetaType::Bool) {
        return std::nullopt;
    }
    return value.toBool();
}

std::optional<QString> InputSource::stringProperty(const QString& key) const {
    const QVariant value = properties_.value(key);
    if (value.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return value.toString();
}

// Without a callback the answer is -1, since 0 would mean done.
int InputSource::select() const {
    return select_ ? select_() : -1;
}
