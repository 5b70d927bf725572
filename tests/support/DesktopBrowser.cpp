/*
 * Finds an installed browser, launches it on a profile folder of its own and ends it again.
 * start() picks the executable, prepares the profile and hands over the address; the id of the
 * process it started is what inFront() later compares with the owner of the active window. The
 * destructor ends the process before the members are destroyed, so that the temporary profile is
 * not removed under a browser that still writes to it.
 */
#include "support/DesktopBrowser.h"

#include "Platform/linux/X11Workspace.h"

#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace {

// Preferences of a Firefox profile that keep it from reaching anything but the test's pages.
const char* const firefoxPreferences[] = {
    R"(user_pref("app.update.auto", false);)",
    R"(user_pref("app.update.enabled", false);)",
    R"(user_pref("app.normandy.enabled", false);)",
    R"(user_pref("browser.aboutwelcome.enabled", false);)",
    R"(user_pref("browser.newtabpage.enabled", false);)",
    R"(user_pref("browser.newtabpage.activity-stream.feeds.system.topstories", false);)",
    R"(user_pref("browser.ping-centre.telemetry", false);)",
    R"(user_pref("browser.region.network.url", "");)",
    R"(user_pref("browser.safebrowsing.downloads.enabled", false);)",
    R"(user_pref("browser.safebrowsing.malware.enabled", false);)",
    R"(user_pref("browser.safebrowsing.phishing.enabled", false);)",
    R"(user_pref("browser.search.update", false);)",
    R"(user_pref("browser.shell.checkDefaultBrowser", false);)",
    R"(user_pref("browser.startup.homepage_override.mstone", "ignore");)",
    R"(user_pref("browser.startup.page", 0);)",
    R"(user_pref("captivedetect.canonicalURL", "");)",
    R"(user_pref("datareporting.healthreport.uploadEnabled", false);)",
    R"(user_pref("datareporting.policy.dataSubmissionEnabled", false);)",
    R"(user_pref("datareporting.policy.firstRunURL", "");)",
    R"(user_pref("extensions.getAddons.cache.enabled", false);)",
    R"(user_pref("extensions.systemAddon.update.enabled", false);)",
    R"(user_pref("extensions.update.enabled", false);)",
    R"(user_pref("geo.provider.network.url", "");)",
    R"(user_pref("media.gmp-manager.updateEnabled", false);)",
    R"(user_pref("network.captive-portal-service.enabled", false);)",
    R"(user_pref("network.connectivity-service.enabled", false);)",
    R"(user_pref("network.dns.disablePrefetch", true);)",
    R"(user_pref("network.prefetch-next", false);)",
    R"(user_pref("network.trr.mode", 5);)",
    R"(user_pref("security.OCSP.enabled", 0);)",
    R"(user_pref("services.settings.server", "http://127.0.0.1:9/");)",
    R"(user_pref("toolkit.telemetry.enabled", false);)",
    R"(user_pref("toolkit.telemetry.server", "");)",
    R"(user_pref("toolkit.telemetry.unified", false);)",
};

} // namespace

QString DesktopBrowser::executable(Kind kind) {
    const auto candidates = kind == Kind::chromium
                                ? QStringList{"/usr/bin/chromium", "/usr/bin/chromium-browser"}
                                : QStringList{"/usr/bin/firefox-esr", "/usr/bin/firefox"};
    // The first executable candidate wins: where both firefox-esr and firefox are installed,
    // firefox-esr is started.
    for (const QString& candidate : candidates) {
        if (QFileInfo(candidate).isExecutable()) {
            return candidate;
        }
    }
    return {};
}

const char* DesktopBrowser::name(Kind kind) {
    return kind == Kind::chromium ? "Chromium" : "Firefox";
}

DesktopBrowser::DesktopBrowser(Kind kind) : kind_(kind) {}

DesktopBrowser::~DesktopBrowser() {
    if (process_.state() == QProcess::NotRunning) {
        return;
    }
    // A polite request comes first, so that the browser can close its profile and its child
    // processes. After 10 seconds it is killed, and the second wait lets the killed process be
    // collected before the profile folder goes.
    process_.terminate();
    if (!process_.waitForFinished(10000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

// Firefox reads user.js when it starts, so this has to run before the process is started; written
// later, the preferences would not count for this run.
void DesktopBrowser::writeFirefoxPreferences() const {
    QFile file(profile_.filePath(QStringLiteral("user.js")));
    if (!file.open(QIODevice::WriteOnly)) {
        return;
    }
    for (const char* preference : firefoxPreferences) {
        file.write(preference);
        file.write("\n");
    }
}

bool DesktopBrowser::start(const QString& address) {
    const QString program = executable(kind_);
    // The profile folder is made with the object, not here, so a temporary folder that could not
    // be created shows up as a failed start.
    if (program.isEmpty() || !profile_.isValid()) {
        return false;
    }
    QStringList arguments;
    if (kind_ == Kind::chromium) {
        arguments = {"--user-data-dir=" + profile_.path(),
                     "--no-first-run",
                     "--no-default-browser-check",
                     "--disable-gpu",
                     "--disable-quic",
                     "--disable-background-networking",
                     "--disable-component-update",
                     "--disable-sync",
                     "--password-store=basic",
                     "--new-window"};
        if (geteuid() == 0) {
            arguments.append("--no-sandbox");
        }
    } else {
        writeFirefoxPreferences();
        // Without these switches Firefox could pass the address to an instance that already runs
        // and exit. The window would then belong to another process, and processId() would not
        // match it in inFront().
        arguments = {"--no-remote", "--new-instance", "--profile", profile_.path()};
    }
    arguments.append(address);
    // Error messages appear among the test's own, while standard output is discarded, so that
    // there is no pipe that somebody would have to read.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.start(program, arguments);
    // True says that the process runs, not that a window is shown or the page has loaded.
    return process_.waitForStarted(10000);
}

// Made to be called repeatedly: a call that has to activate the window still returns false, and a
// later call sees whether the activation worked.
bool DesktopBrowser::inFront() const {
    const auto front = X11Workspace().frontmostApplication();
    if (front && front->processIdentifier == processId()) {
        return true;
    }
    // Waits for xdotool to end but ignores its result. Before the browser has shown a window the
    // search finds nothing, which is no error here, since the next call looks at the active window
    // afresh.
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                       QString::number(processId()), QStringLiteral("windowactivate")});
    return false;
}
