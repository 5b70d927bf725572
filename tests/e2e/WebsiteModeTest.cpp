// A mode that switches on by website, with the page open in Firefox in front (started as a
// desktop starts it): while the desktop's accessibility switch is off the application says why
// no address could be read; once the switch is on, toggling a dictation chooses the website's
// mode. The test leaves the switch as it found it.

#include "Core/AppFolders.h"
#include "Core/AppSwitches.h"
#include "Models/ModelManager.h"
#include "Modes/Mode.h"
#include "Platform/linux/AccessibilityBrowserUrlSource.h"
#include "Platform/linux/AtspiAxBackend.h"
#include "Platform/linux/AtspiStatusSwitch.h"
#include "support/DesktopBrowser.h"
#include "support/DictationRig.h"
#include "support/FixtureHttpServer.h"
#include "support/RunningApp.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

QString prefixed(const QString& line) {
    return QStringLiteral("[parlavinetto] ") + line;
}

bool writeWebsiteMode() {
    Mode mode = defaultMode();
    mode.key = QStringLiteral("webnotes");
    mode.name = QStringLiteral("Web notes");
    mode.activationSites = {QStringLiteral("127.0.0.1")};
    const auto modes = appSubfolderURL(QStringLiteral("modes"));
    if (!modes) {
        return false;
    }
    QDir().mkpath(modes.value());
    QFile file(QDir(modes.value()).filePath(QStringLiteral("webnotes.json")));
    return file.open(QIODevice::WriteOnly) &&
           file.write(QByteArray::fromStdString(mode.toJson().dump(2))) > 0;
}

// Starts the application, presses the dictation shortcut with the browser in front and waits for
// the line.
bool toggleFindsLine(const DesktopBrowser& browser, const QString& line, QString& output) {
    RunningApp app;
    if (!app.start() || !app.waitForLine(prefixed(QStringLiteral("Launch finished")), 60s)) {
        output = app.output();
        return false;
    }
    const bool found = TestEnvironment::waitUntil(
        [&] {
            if (!browser.inFront()) {
                return false;
            }
            QProcess::execute(QStringLiteral("xdotool"),
                              {QStringLiteral("key"), QStringLiteral("--clearmodifiers"),
                               QStringLiteral("ctrl+alt+space")});
            return TestEnvironment::waitUntil([&] { return app.output().contains(line); }, 10s);
        },
        60s);
    output = app.output();
    return found;
}

TEST(WebsiteMode, TheModeOfTheWebsiteInFrontIsChosenOnceAccessibilityIsOn) {
    if (DesktopBrowser::executable(DesktopBrowser::Kind::firefox).isEmpty()) {
        GTEST_SKIP() << "Firefox is not installed";
    }
    const auto switchBefore = AtspiStatusSwitch::isEnabled();
    ASSERT_TRUE(switchBefore) << "the session has no accessibility bus";
    ASSERT_TRUE(AtspiStatusSwitch::setEnabled(false));
    AppSwitches::completedOnboarding.write(true);
    const auto small = ModelManager().getVoiceModel(QStringLiteral("small"));
    ASSERT_TRUE(small && DictationRig::installWhisperModel(*small));
    // With its speech-detection model in place the application downloads nothing at launch (an
    // alert about a failed download would take the focus from the browser).
    const QString vad = Model::vadV1().localURL();
    QDir().mkpath(QFileInfo(vad).absolutePath());
    ASSERT_TRUE(QFile::copy(QStringLiteral(PARLAVINETTO_SILERO_VAD_MODEL), vad));
    ASSERT_TRUE(writeWebsiteMode());

    FixtureHttpServer server;
    ASSERT_TRUE(server.start());
    server.setReply(
        "GET", "/notes.html",
        FixtureHttpServer::Reply::text(
            200, "<!doctype html><title>Notes</title><p>Ada Lovelace wrote this.</p>", "text/html"));
    DesktopBrowser firefox(DesktopBrowser::Kind::firefox);
    ASSERT_TRUE(firefox.start(server.baseUrl() + QStringLiteral("/notes.html")));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return firefox.inFront(); }, 60s));

    QString output;
    EXPECT_TRUE(
        toggleFindsLine(firefox,
                        QStringLiteral("Accessibility is turned off on this desktop: other applications do "
                                       "not show their contents"),
                        output))
        << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("Found mode Web notes")));

    ASSERT_TRUE(AtspiStatusSwitch::setEnabled(true));
    // Firefox publishes its tree in the background once the switch is on, slowly on a loaded
    // machine: the page must be readable before the shortcut is pressed.
    auto backend = std::make_shared<AtspiAxBackend>();
    AccessibilityBrowserUrlSource pages(backend);
    const RunningApplication browser{firefox.processId(), std::nullopt, QStringLiteral("org.mozilla.firefox"),
                                     std::nullopt};
    EXPECT_TRUE(TestEnvironment::waitUntil(
        [&] { return pages.currentAddress(browser, BrowserAddressKind::frontDocument).has_value(); }, 60s));
    const QString chosen =
        QStringLiteral("Found mode Web notes for url ") + server.baseUrl() + QStringLiteral("/notes.html");
    EXPECT_TRUE(toggleFindsLine(firefox, chosen, output)) << output.toStdString();

    AtspiStatusSwitch::setEnabled(*switchBefore);
}

} // namespace
