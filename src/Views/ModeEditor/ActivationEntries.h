#pragma once

// The rules of "Activate when using": the chips shown for a mode's applications and websites, and
// what adding a website or an application and removing a chip do to the mode's two lists. A
// website is kept trimmed and in lower case (the mode manager compares addresses in lower case);
// an empty entry or one already in its list is refused.

#include "Modes/Mode.h"

#include <QString>
#include <QStringList>
#include <vector>

struct ActivationChip {
    enum class Kind { application, site };
    Kind kind;
    QString text;

    bool operator==(const ActivationChip&) const = default;
};

struct SiteAddition {
    enum class Outcome { added, empty, duplicate };
    Outcome outcome;
    QString site; // the entry as stored (trimmed, lower case)

    // What the field says about a refused entry; empty when it was added.
    QString message() const;
};

namespace ActivationEntries {

// The applications in their order, then the websites in theirs.
std::vector<ActivationChip> chips(const Mode& mode);

// What submitting `text` to the website field of a mode with these sites does.
SiteAddition siteAddition(const QStringList& sites, const QString& text);
// Whether choosing the application adds it (it is not in the list yet).
bool addsApplication(const QStringList& applications, const QString& name);

// Removes every occurrence of the chip's text from the chip's own list.
void remove(Mode& mode, const ActivationChip& chip);

} // namespace ActivationEntries
