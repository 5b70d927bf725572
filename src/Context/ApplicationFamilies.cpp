/*
 * Sorts applications into families by looking up their bundle identifier in fixed lists. The tests
 * all end in hasBundleIdentifier, which does the one comparison, so supporting another identifier
 * means extending a list and not a test. The longer lists are function-local statics, built on
 * first use and unchanged afterwards, so the references handed out stay valid between calls. Some
 * lists repeat entries of others, and nothing keeps the copies in step.
 */
#include "Context/ApplicationFamilies.h"

namespace {

const QStringList& safariIdentifiers() {
    static const QStringList list{"com.apple.Safari", "com.apple.SafariTechnologyPreview"};
    return list;
}

const QStringList& chromeIdentifiers() {
    static const QStringList list{"com.google.Chrome", "com.google.Chrome.canary", "com.google.Chrome.beta",
                                  "com.google.Chrome.dev"};
    return list;
}

// The last entry is the Chromium of Linux distributions.
const QStringList& chromiumIdentifiers() {
    // Repeats the four entries of chromeIdentifiers(), so an application of that family passes the
    // Chromium test too; an identifier added there must also be added here to keep this true.
    static const QStringList list{
        "com.google.Chrome",          "com.google.Chrome.canary",   "com.google.Chrome.beta",
        "com.google.Chrome.dev",      "com.brave.Browser",          "com.brave.Browser.beta",
        "com.brave.Browser.nightly",  "company.thebrowser.Browser", "com.microsoft.edgemac",
        "com.microsoft.edgemac.Beta", "com.microsoft.edgemac.Dev",  "com.microsoft.edgemac.Canary",
        "org.chromium.Chromium"};
    return list;
}

const QStringList& firefoxIdentifiers() {
    static const QStringList list{"org.mozilla.firefox", "org.mozilla.nightly",
                                  "org.mozilla.firefoxdeveloperedition"};
    return list;
}

const QStringList& enablerSkipList() {
    // A list of its own: the first three entries equal firefoxIdentifiers(), but a change there
    // does not reach this one.
    static const QStringList list{"org.mozilla.firefox", "org.mozilla.nightly",
                                  "org.mozilla.firefoxdeveloperedition", "com.spotify.client"};
    return list;
}

} // namespace

bool hasBundleIdentifier(const RunningApplication& application, const QStringList& identifiers) {
    // The missing identifier is ruled out before it is dereferenced. Whole identifiers are
    // compared, so "com.google.Chrome" does not match "com.google.Chrome.beta".
    return application.bundleIdentifier &&
           identifiers.contains(*application.bundleIdentifier, Qt::CaseSensitive);
}

bool isSafariApplication(const RunningApplication& application) {
    return hasBundleIdentifier(application, safariIdentifiers());
}

bool isChromeApplication(const RunningApplication& application) {
    return hasBundleIdentifier(application, chromeIdentifiers());
}

bool isChromiumApplication(const RunningApplication& application) {
    return hasBundleIdentifier(application, chromiumIdentifiers());
}

bool isFirefoxApplication(const RunningApplication& application) {
    return hasBundleIdentifier(application, firefoxIdentifiers());
}

bool isBrowserApplication(const RunningApplication& application) {
    return isSafariApplication(application) || hasBundleIdentifier(application, chromiumIdentifiers()) ||
           hasBundleIdentifier(application, firefoxIdentifiers());
}

bool isNotionApplication(const RunningApplication& application) {
    return hasBundleIdentifier(application, {QStringLiteral("notion.id")});
}

bool isJetBrainsApplication(const RunningApplication& application) {
    return hasBundleIdentifier(
        application, {QStringLiteral("com.jetbrains.intellij"), QStringLiteral("com.jetbrains.intellij.ce")});
}

bool isExcludedFromAccessibilityEnabling(const RunningApplication& application) {
    return hasBundleIdentifier(application, enablerSkipList());
}
