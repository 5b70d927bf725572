/*
 * Answers key translations from an in-memory table instead of the system's layout. The constructor
 * fills the table; afterwards setKey, removeAllKeys and setName change what the two translation
 * methods and currentLayoutName report. One mutex covers the table, the name and the look counter,
 * so a test may change the layout while another thread reads it.
 */
#pragma once

// Keyboard layout double: the US layout's unshifted characters by key position, which a test can
// change key by key, with a layout name. It counts how often the layout was looked at.

#include "Platform/KeyboardLayout.h"

#include <QHash>
#include <mutex>

class FakeKeyboardLayout final : public KeyboardLayout {
public:
    FakeKeyboardLayout() {
        // The position in this string is the key code: 'a' is 0, 's' is 1 and 'v' is 9. Reordering
        // the letters would move the keys.
        const char* letters = "asdfhgzxcv";
        for (int code = 0; code < 10; ++code) {
            keys_.insert(code, QString(QLatin1Char(letters[code])));
        }
        const QList<std::pair<int, const char*>> more = {
            {11, "b"}, {12, "q"}, {13, "w"},  {14, "e"},  {15, "r"},  {16, "y"}, {17, "t"},
            {18, "1"}, {19, "2"}, {20, "3"},  {21, "4"},  {22, "6"},  {23, "5"}, {24, "="},
            {25, "9"}, {26, "7"}, {27, "-"},  {28, "8"},  {29, "0"},  {30, "]"}, {31, "o"},
            {32, "u"}, {33, "["}, {34, "i"},  {35, "p"},  {36, "\r"}, {37, "l"}, {38, "j"},
            {39, "'"}, {40, "k"}, {41, ";"},  {42, "\\"}, {43, ","},  {44, "/"}, {45, "n"},
            {46, "m"}, {47, "."}, {48, "\t"}, {49, " "},  {50, "`"},  {56, ""},  {59, ""}};
        for (const auto& [code, text] : more) {
            keys_.insert(code, QString::fromLatin1(text));
        }
    }

    std::optional<QString> translate(int carbonKeyCode) const override {
        const std::lock_guard lock(mutex_);
        ++looks_;
        // A missing key gives no value, while a key stored with an empty text still gives that
        // text, so the two cases stay distinct for the caller.
        if (!keys_.contains(carbonKeyCode)) {
            return std::nullopt;
        }
        return keys_.value(carbonKeyCode);
    }
    std::map<int, QString> translateAll(int lastCarbonKeyCode) const override {
        const std::lock_guard lock(mutex_);
        ++looks_;
        std::map<int, QString> texts;
        for (auto key = keys_.cbegin(); key != keys_.cend(); ++key) {
            // The last code is included: with 12, the keys 0 to 9, 11 and 12 of the initial table
            // are returned, and 10 is left out because it has no entry.
            if (key.key() >= 0 && key.key() <= lastCarbonKeyCode) {
                texts.emplace(key.key(), key.value());
            }
        }
        return texts;
    }
    // Key translations asked for: translate() counts once per key, translateAll() once.
    int looks() const {
        const std::lock_guard lock(mutex_);
        return looks_;
    }
    std::optional<QString> currentLayoutName() const override {
        const std::lock_guard lock(mutex_);
        return name_;
    }

    void setKey(int carbonKeyCode, const QString& text) {
        const std::lock_guard lock(mutex_);
        keys_.insert(carbonKeyCode, text);
    }
    void removeAllKeys() {
        const std::lock_guard lock(mutex_);
        keys_.clear();
    }
    void setName(std::optional<QString> name) {
        const std::lock_guard lock(mutex_);
        name_ = std::move(name);
    }

private:
    // Mutable, like the counter, because the const lookups lock it and count themselves.
    mutable std::mutex mutex_;
    QHash<int, QString> keys_;
    mutable int looks_ = 0;
    std::optional<QString> name_ = QStringLiteral("English (US)");
};
