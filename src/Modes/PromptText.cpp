/*
 * Keeps a prompt as a list of pieces, each either template text, where placeholders are still
 * looked for, or filled text, which is passed over. Replacing splits template pieces around the
 * placeholder, and text() joins everything at the end. Neighbours of the same kind are merged, so
 * the two kinds alternate.
 */
#include "Modes/PromptText.h"

void PromptText::replace(const QString& placeholder, const QString& value) {
    PromptText filled;
    filled.appendFilled(value);
    replace(placeholder, filled);
}

void PromptText::replace(const QString& placeholder, const PromptText& value) {
    // An empty placeholder would match without moving the search forward, and the loop below would
    // never end.
    if (placeholder.isEmpty()) {
        return;
    }
    std::vector<Piece> result;
    auto add = [&result](const Piece& piece) {
        if (piece.text.isEmpty()) {
            return;
        }
        if (!result.empty() && result.back().fillable == piece.fillable) {
            result.back().text += piece.text;
        } else {
            result.push_back(piece);
        }
    };
    for (const Piece& piece : pieces_) {
        if (!piece.fillable) {
            add(piece);
            continue;
        }
        qsizetype from = 0;
        for (qsizetype at = piece.text.indexOf(placeholder); at >= 0;
             at = piece.text.indexOf(placeholder, from)) {
            // Replacing "{{ INPUT }}" by "x" in "A {{ INPUT }} B" gives template "A ", filled "x"
            // and template " B".
            add({piece.text.mid(from, at - from), true});
            for (const Piece& inserted : value.pieces_) {
                add(inserted);
            }
            // The search resumes behind the placeholder in the old text, so this pass doesn't
            // search the inserted value.
            from = at + placeholder.size();
        }
        add({piece.text.mid(from), true});
    }
    // Assigned only now, so `value` may be this same object.
    pieces_ = std::move(result);
}

bool PromptText::contains(const QString& placeholder) const {
    for (const Piece& piece : pieces_) {
        if (piece.fillable && piece.text.contains(placeholder)) {
            return true;
        }
    }
    return false;
}

void PromptText::appendTemplate(const QString& text) {
    if (text.isEmpty()) {
        return;
    }
    if (!pieces_.empty() && pieces_.back().fillable) {
        pieces_.back().text += text;
    } else {
        pieces_.push_back({text, true});
    }
}

void PromptText::appendFilled(const QString& text) {
    if (text.isEmpty()) {
        return;
    }
    if (!pieces_.empty() && !pieces_.back().fillable) {
        pieces_.back().text += text;
    } else {
        pieces_.push_back({text, false});
    }
}

QString PromptText::text() const {
    QString joined;
    for (const Piece& piece : pieces_) {
        joined += piece.text;
    }
    return joined;
}
