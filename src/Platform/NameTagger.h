#pragma once

// Named-entity tagging: finds the names of people, places and organisations (and pronouns) in
// a text, word by word, with punctuation and white space left out and the words of one name
// joined into one token. Stateless; any thread.

#include <QString>
#include <vector>

enum class NameTag { personalName, placeName, organizationName, pronoun };

struct TaggedName {
    qsizetype start = 0; // in UTF-16 code units of the text
    qsizetype length = 0;
    NameTag tag = NameTag::personalName;
};

class NameTagger {
public:
    virtual ~NameTagger() = default;
    // The tagged tokens of the text, in text order; tokens without a name tag are not listed.
    virtual std::vector<TaggedName> tagNames(const QString& text) = 0;
};
