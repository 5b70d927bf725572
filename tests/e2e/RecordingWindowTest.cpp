// The recording window of the real program on the test session's desktop: a dictation spoken
// into the microphone shows its state in the window while another application's text field keeps
// the focus and receives the text, and the quick mode switcher, opened by its shortcut, chooses
// a mode by the arrows and Return and by Alt with a digit, handing the keyboard back after.

#include "Context/AxManager.h"
#include "Core/AppSwitches.h"
#include "Models/ModelManager.h"
#include "Modes/ModeManager.h"
#include "Modes/ModeSettings.h"
#include "Platform/UserDefaults.h"
#include "support/AccessibleControls.h"
#include "support/AxFixtureProcess.h"
#include "support/DictationRig.h"
#include "support/RunningApp.h"
#include "support/SpeechSamples.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using namespace std::chrono_literals;

const QString targetTitle = QStringLiteral("Dictation Target");
const QString windowTitle = QStringLiteral("parlavinetto recording");

QString prefixed(const QString& line) {
    return QStringLiteral("[parlavinetto] ") + line;
}

QString xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(10000) || process.exitCode() != 0) {
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

bool press(const QString& keys) {
    QProcess process;
    process.start(QStringLiteral("xdotool"),
                  {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
    return process.waitForFinished(10000) && process.exitCode() == 0;
}

QString activeWindowName() {
    return xdotool({QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")});
}

bool recordingWindowShown() {
    return !xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                     QStringLiteral("^") + windowTitle + u'$'})
                .isEmpty();
}

QString storedActiveModeKey() {
    QFile file(UserDefaults::standardFilePath());
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray bytes = file.readAll();
    const auto json = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    return json.is_object() ? QString::fromStdString(json.value("activeModeKey", std::string())) : QString();
}

QString fieldText(AccessibleControls& target) {
    const auto value = target.value(QStringLiteral("Name"));
    const QString* text = value ? std::get_if<QString>(&value->value) : nullptr;
    return text ? *text : QString();
}

class RecordingWindowDesktop : public ::testing::Test {
protected:
    void SetUp() override { AppSwitches::completedOnboarding.write(true); }

    // Starts the program, waits until its microphone is known, then opens the window the user
    // types in, which has the focus from then on.
    void startApp() {
        app.showToAccessibility();
        ASSERT_TRUE(app.start());
        ASSERT_TRUE(app.waitForLine(prefixed(QStringLiteral("Launch finished")), 60s))
            << app.output().toStdString();
        ASSERT_TRUE(TestEnvironment::waitUntil(
            [&] { return app.output().contains(QStringLiteral("Updating to default device")); }, 30s))
            << app.output().toStdString();
        // A message the program shows at launch on this machine is answered as a user would.
        TestEnvironment::waitUntil([] { return false; }, 2s);
        if (activeWindowName() == u"parlavinetto") {
            press(QStringLiteral("Return"));
        }
        target.emplace(QStringList{QStringLiteral("--title"), targetTitle, QStringLiteral("--focus"),
                                   QStringLiteral("name")});
        ASSERT_TRUE(target->waitUntilReady());
        ASSERT_TRUE(TestEnvironment::waitUntil([] { return activeWindowName() == targetTitle; }, 10s))
            << activeWindowName().toStdString();
    }

    RunningApp app;
    std::optional<AxFixtureProcess> target;
};

TEST_F(RecordingWindowDesktop, ADictationShowsInTheWindowAndItsTextLandsInTheFocusedField) {
    const auto small = ModelManager().getVoiceModel(QStringLiteral("small"));
    ASSERT_TRUE(small);
    ASSERT_TRUE(DictationRig::installWhisperModel(*small));
    const QString speech = DictationRig::writeAudioFile(
        SpeechSamples::padded(SpeechSamples::spoken(QStringLiteral("hello from the window")), 0.3, 0.3),
        QStringLiteral("speech.wav"));
    startApp();
    EXPECT_FALSE(recordingWindowShown()) << "no window before the first dictation";

    ASSERT_TRUE(press(QStringLiteral("ctrl+alt+space")));
    ASSERT_TRUE(TestEnvironment::waitUntil(recordingWindowShown, 20s)) << app.output().toStdString();
    AccessibleControls window(app.processId());
    EXPECT_TRUE(window.find(QStringLiteral("Stop"), QStringLiteral("AXButton"), 120s))
        << "while recording the window offers Stop" << app.output().toStdString();
    EXPECT_EQ(activeWindowName(), targetTitle) << "the window never takes the focus";

    if (!speech.isEmpty()) {
        QProcess play;
        play.start(QStringLiteral("paplay"), {QStringLiteral("--device=micfeed"), speech});
        play.waitForFinished(20000);
    }
    ASSERT_TRUE(press(QStringLiteral("ctrl+alt+space")));
    ASSERT_TRUE(app.waitForLine(prefixed(QStringLiteral("Status image IconComplete")), 300s))
        << app.output().toStdString();
    EXPECT_TRUE(window.find(QStringLiteral("Record"), QStringLiteral("AXButton"), 20s))
        << "the finished state";
    EXPECT_TRUE(window.find(QStringLiteral("Close"), QStringLiteral("AXButton"), 10s));
    AccessibleControls field(target->processId());
    // The generated speech model writes placeholder words: any text is the transcript.
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return !fieldText(field).trimmed().isEmpty(); }, 30s))
        << "delivered into the focused field: " << fieldText(field).toStdString();
    EXPECT_EQ(activeWindowName(), targetTitle);

    ASSERT_TRUE(window.press(QStringLiteral("Close"), QStringLiteral("AXButton")));
    EXPECT_TRUE(TestEnvironment::waitUntil([] { return !recordingWindowShown(); }, 10s))
        << "Close hides the window";
    EXPECT_EQ(activeWindowName(), targetTitle);
}

TEST_F(RecordingWindowDesktop, TheSwitcherChoosesByArrowsAndByAltDigitAndGivesTheKeysBack) {
    // A choice starts a dictation in the chosen mode: its speech model is there.
    const auto small = ModelManager().getVoiceModel(QStringLiteral("small"));
    ASSERT_TRUE(small);
    ASSERT_TRUE(DictationRig::installWhisperModel(*small));
    {
        ModelManager models;
        AxManager ax;
        ModeManager modes(models, ax, nullptr);
        modes.createDefaultMode();
        for (const char* name : {"Email", "Notes"}) {
            ASSERT_TRUE(modes.saveMode(modes.createMode(QString::fromUtf8(name))).ok());
        }
    }
    QStringList keys;
    {
        ModelManager models;
        AxManager ax;
        ModeManager modes(models, ax, nullptr);
        for (const Mode& mode : modes.modes()) {
            keys.append(mode.key);
        }
    }
    ASSERT_GE(keys.size(), 3);
    startApp();

    struct Choice {
        QStringList presses;
        QString key;
    };
    const Choice choices[] = {
        {{QStringLiteral("Up"), QStringLiteral("Return")}, keys.last()},
        {{QStringLiteral("alt+2")}, keys.at(1)},
    };
    for (const Choice& choice : choices) {
        // Each round waits for its own lines, not those of the round before.
        const qsizetype from = app.lines().size();
        ASSERT_TRUE(press(QStringLiteral("alt+shift+k")));
        ASSERT_TRUE(TestEnvironment::waitUntil(recordingWindowShown, 20s)) << app.output().toStdString();
        // The window holds the keyboard once it is on the screen.
        TestEnvironment::waitUntil([] { return false; }, 1s);
        for (const QString& keysToPress : choice.presses) {
            ASSERT_TRUE(press(keysToPress));
        }
        EXPECT_TRUE(TestEnvironment::waitUntil([&] { return storedActiveModeKey() == choice.key; }, 10s))
            << choice.presses.join(u' ').toStdString() << " gave " << storedActiveModeKey().toStdString();
        EXPECT_EQ(activeWindowName(), targetTitle) << "the target keeps the focus";
        // The choice starts a dictation in the new mode; Escape cancels it and hides the window.
        ASSERT_TRUE(app.waitForSequence({prefixed(QStringLiteral("Toggle record on mode switch view")),
                                         prefixed(QStringLiteral("Status image IconRecording"))},
                                        60s, from))
            << app.output().toStdString();
        ASSERT_TRUE(press(QStringLiteral("Escape")));
        EXPECT_TRUE(TestEnvironment::waitUntil([] { return !recordingWindowShown(); }, 20s))
            << app.output().toStdString();
    }

    ASSERT_TRUE(press(QStringLiteral("a")));
    AccessibleControls field(target->processId());
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return fieldText(field).endsWith(u'a'); }, 10s))
        << "keys reach the focused field again: " << fieldText(field).toStdString();
}

} // namespace
