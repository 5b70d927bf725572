/*
 * Turns a mode's two activation lists into chips and decides what an entry or a removal does to
 * them. The checks for additions only report a result and leave appending to the caller; remove
 * alone edits the mode.
 */
#include "Views/ModeEditor/ActivationEntries.h"

#include <QCoreApplication>

QString SiteAddition::message() const {
    switch (outcome) {
    case Outcome::added:
        return {};
    case Outcome::empty:
        return QCoreApplication::translate("ActivationView", "Type a website, for example mail.example.com");
    case Outcome::duplicate:
        return QCoreApplication::translate("ActivationView", "%1 is already in the list").arg(site);
    }
    return {};
}

namespace ActivationEntries {

std::vector<ActivationChip> chips(const Mode& mode) {
    std::vector<ActivationChip> result;
    for (const QString& application : mode.activationApps) {
        result.push_back({ActivationChip::Kind::application, application});
    }
    for (const QString& site : mode.activationSites) {
        result.push_back({ActivationChip::Kind::site, site});
    }
    return result;
}

SiteAddition siteAddition(const QStringList& sites, const QString& text) {
    // The list lookup below is exact, so the text takes its stored form first: " Mail.Example.com
    // " becomes "mail.example.com" and is found as a duplicate of it.
    const QString site = text.trimmed().toLower();
    if (site.isEmpty()) {
        return {SiteAddition::Outcome::empty, site};
    }
    if (sites.contains(site)) {
        return {SiteAddition::Outcome::duplicate, site};
    }
    return {SiteAddition::Outcome::added, site};
}

bool addsApplication(const QStringList& applications, const QString& name) {
    return !name.isEmpty() && !applications.contains(name);
}

void remove(Mode& mode, const ActivationChip& chip) {
    QStringList& list =
        chip.kind == ActivationChip::Kind::application ? mode.activationApps : mode.activationSites;
    // The same text in the other list stays, and a chip whose text is already gone changes
    // nothing.
    list.removeAll(chip.text);
}

} // namespace ActivationEntries
