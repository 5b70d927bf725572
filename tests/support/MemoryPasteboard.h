#pragma once

// Pasteboard double: contents in memory with a change counter. A test can play another
// application copying something (`copyFromElsewhere`) and make writes fail; it counts the reads
// of the whole contents (each costs the owning application a transfer of every format).

#include "Platform/Pasteboard.h"

class MemoryPasteboard final : public Pasteboard {
    Q_OBJECT
public:
    qint64 changeCount() const override { return changeCount_; }
    std::optional<QString> text() const override {
        const auto bytes = contents_.data(QStringLiteral("text/plain"));
        if (!bytes) {
            return std::nullopt;
        }
        return QString::fromUtf8(*bytes);
    }
    bool setText(const QString& text) override {
        if (failWrites_) {
            contents_ = {};
            ++changeCount_;
            return false;
        }
        write({{{QStringLiteral("text/plain"), text.toUtf8()}}});
        return true;
    }
    PasteboardContents contents() const override {
        ++contentReads_;
        return contents_;
    }
    bool setContents(const PasteboardContents& contents) override {
        write(contents);
        ++restores_;
        return true;
    }
    bool holdsOwnContents() const override { return owned_; }

    void copyFromElsewhere(const PasteboardContents& contents) {
        contents_ = contents;
        ++changeCount_;
        owned_ = false;
    }
    void copyTextFromElsewhere(const QString& text) {
        copyFromElsewhere({{{QStringLiteral("text/plain"), text.toUtf8()}}});
    }
    void setFailWrites(bool fail) { failWrites_ = fail; }
    int restores() const { return restores_; }
    int contentReads() const { return contentReads_; }

private:
    void write(const PasteboardContents& contents) {
        contents_ = contents;
        ++changeCount_;
        owned_ = true;
    }

    PasteboardContents contents_;
    qint64 changeCount_ = 7;
    bool owned_ = false;
    bool failWrites_ = false;
    int restores_ = 0;
    mutable int contentReads_ = 0;
};
