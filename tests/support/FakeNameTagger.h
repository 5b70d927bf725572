#pragma once

// Name tagger double: tags every occurrence of the words it was given with their tag, and
// records the texts it was asked about.

#include "Platform/NameTagger.h"

#include <QStringList>
#include <algorithm>
#include <utility>
#include <vector>

class FakeNameTagger final : public NameTagger {
public:
    std::vector<TaggedName> tagNames(const QString& text) override {
        texts.append(text);
        std::vector<TaggedName> found;
        for (const auto& [name, tag] : names) {
            for (qsizetype at = text.indexOf(name); at >= 0; at = text.indexOf(name, at + name.size())) {
                found.push_back(TaggedName{at, name.size(), tag});
            }
        }
        std::sort(found.begin(), found.end(),
                  [](const TaggedName& a, const TaggedName& b) { return a.start < b.start; });
        return found;
    }

    std::vector<std::pair<QString, NameTag>> names;
    QStringList texts;
};
