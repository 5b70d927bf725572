#pragma once

// A small name tagger of our own, for English-like text. A name is a run of capitalised words
// (an upper-case first letter followed by a lower-case letter), joined across single spaces and
// the particles "de", "van", "von", "da", "di", "del", "la", "le", "bin"; a run is an
// organisation when it ends in a company or institution word ("Inc", "Ltd", "University", ...),
// a place when it follows "in", "at", "from", "near" or "visiting", else a personal name.
// Not names: the word after an "@" (a user name), common English words and interface labels (a stop list),
// words written in capitals only, and a single capitalised word at the start of a sentence or a line. It
// knows no dictionary of names, so a lower-case name, a name that is also a common word ("Will", "Rose"), a
// name at the start of a sentence standing alone, and names in scripts without letter case are missed, and
// capitalised words that are not names can be taken for names. Pronouns are never tagged.

#include "Platform/NameTagger.h"

class HeuristicNameTagger final : public NameTagger {
public:
    std::vector<TaggedName> tagNames(const QString& text) override;
};
