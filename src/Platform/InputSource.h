#pragma once

// One keyboard input source of the desktop (on X11, one layout of the keyboard configuration):
// its properties, read by key, and the selection of it. Properties that are missing or of another
// type read as absent.

#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

class InputSource {
public:
    inline static const QString idProperty = QStringLiteral("InputSourceID");
    inline static const QString nameProperty = QStringLiteral("LocalizedName");
    inline static const QString categoryProperty = QStringLiteral("InputSourceCategory");
    inline static const QString selectCapableProperty = QStringLiteral("InputSourceIsSelectCapable");

    // `select` makes this source the current one and returns the platform's status code (0: done).
    InputSource(QVariantMap properties, std::function<int()> select);

    std::optional<QString> id() const { return stringProperty(idProperty); }
    std::optional<QString> name() const { return stringProperty(nameProperty); }
    std::optional<QString> category() const { return stringProperty(categoryProperty); }
    std::optional<bool> isSelectCapable() const;
    std::optional<QString> stringProperty(const QString& key) const;
    int select() const;

private:
    QVariantMap properties_;
    std::function<int()> select_;
};
