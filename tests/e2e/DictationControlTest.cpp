// Controlling a dictation in the real application as a user does, each case on an empty home:
// push-to-talk, Esc while recording and while processing, a mode switched by URL while
// recording, a mode switched on by the application in front, and a failing speech service (an alert that
// leaves the focus and the clipboard alone). The speech service is the fixture, so the text that must land is
// known.

#include "App/TextDelivery.h"
#include "Core/AppSwitches.h"
#include "Models/Model.h"
#include "Platform/linux/AtspiAxBackend.h"
#include "Platform/linux/AtspiElement.h"
#include "Platform/linux/AtspiThread.h"
#include "Platform/linux/X11Workspace.h"
#include "Speech/CloudSpeechWiring.h"
#include "Views/ModeEditor/ApplicationChoices.h"
#include "support/DictationSession.h"
#include "support/SpeechServiceAnswers.h"
#include "support/TestEnvironment.h"

#include <QFileInfo>
#include <algorithm>
#include <atspi/atspi.h>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Reply = FixtureHttpServer::Reply;

const QString usersClipboard = QStringLiteral("copied by the user");

Reply prerecordedAnswer(const QByteArray& transcript) {
    return Reply::text(200, SpeechServiceAnswers::prerecorded(transcript), "application/json");
}

// What the tray menu shows of the modes: the items of its main menu, and the modes of its
// "Select Mode" submenu with the ticked ones. The menu is opened and walked as a user of a screen
// reader would, with the keys; its popups are read through the element that has the focus.
struct TrayModeMenu {
    QStringList items;
    QStringList modes;
    QStringList ticked;
};

QString titleOf(AtspiAxBackend& backend, const AXUIElement& element) {
    const auto reply = backend.copyAttributeValue(element, QStringLiteral("AXTitle"));
    const auto* text = reply.value ? std::get_if<QString>(&reply.value->value) : nullptr;
    return text ? *text : QString();
}

AXUIElement parentOf(AtspiAxBackend& backend, const AXUIElement& element) {
    const auto reply = backend.copyAttributeValue(element, QStringLiteral("AXParent"));
    const auto* parent = reply.value ? std::get_if<AXUIElement>(&reply.value->value) : nullptr;
    return parent ? *parent : nullptr;
}

std::vector<AXUIElement> childrenOf(AtspiAxBackend& backend, const AXUIElement& element) {
    std::vector<AXUIElement> children;
    const auto reply = backend.copyAttributeValue(element, QStringLiteral("AXChildren"));
    if (const auto* list = reply.value ? std::get_if<AXArray>(&reply.value->value) : nullptr) {
        for (const AXObject& child : *list) {
            if (const auto* item = std::get_if<AXUIElement>(&child.value)) {
                children.push_back(*item);
            }
        }
    }
    return children;
}

// A menu item's tick, which the element's attributes do not carry: its state on the bus.
bool isChecked(const AXUIElement& item) {
    const auto* element = dynamic_cast<const AtspiElement*>(item.get());
    if (!element || !element->accessible) {
        return false;
    }
    return AtspiThread::shared()
        .run<bool>([element] { return hasState(element->accessible, ATSPI_STATE_CHECKED); }, 5s)
        .value_or(false);
}

TrayModeMenu openTrayModeMenu(RunningApp& app) {
    TrayModeMenu menu;
    AtspiAxBackend backend;
    const AXUIElement application = backend.createApplication(app.processId());
    // The focus is followed from here on.
    (void)backend.copyAttributeValue(application, QStringLiteral("AXFocusedUIElement"));
    const int shownWindows = app.visibleWindowCount();
    if (!app.rightClickStatusIcon() ||
        !TestEnvironment::waitUntil([&] { return app.visibleWindowCount() > shownWindows; }, 10s)) {
        ADD_FAILURE() << "the status icon's menu does not open";
        return menu;
    }
    // "Select Mode" is the fifth item; Right opens it and gives its first mode the focus.
    for (int item = 0; item < 5; ++item) {
        DictationSession::pressKeys(QStringLiteral("Down"));
    }
    DictationSession::pressKeys(QStringLiteral("Right"));
    AXUIElement submenu;
    TestEnvironment::waitUntil(
        [&] {
            const auto focused =
                backend.copyAttributeValue(application, QStringLiteral("AXFocusedUIElement"));
            const auto* item = focused.value ? std::get_if<AXUIElement>(&focused.value->value) : nullptr;
            submenu = item ? parentOf(backend, *item) : nullptr;
            return submenu && titleOf(backend, parentOf(backend, submenu)) == QStringLiteral("Select Mode");
        },
        10s);
    if (!submenu) {
        ADD_FAILURE() << "the mode submenu does not open";
        return menu;
    }
    for (const AXUIElement& mode : childrenOf(backend, submenu)) {
        menu.modes << titleOf(backend, mode);
        if (isChecked(mode)) {
            menu.ticked << menu.modes.back();
        }
    }
    if (const AXUIElement main = parentOf(backend, parentOf(backend, submenu))) {
        for (const AXUIElement& item : childrenOf(backend, main)) {
            menu.items << titleOf(backend, item);
        }
    }
    return menu;
}

class DictationControl : public ::testing::Test {
protected:
    void SetUp() override {
        speech = DictationSession::speechFile(QStringLiteral("hello from the test"), "speech.wav");
        ASSERT_FALSE(speech.isEmpty());
        session.storeKey(speechServiceKeyAccount, QStringLiteral("dg-e2e-key"));
        Mode cloud;
        cloud.key = QStringLiteral("cloud");
        cloud.name = QStringLiteral("Cloud");
        cloud.voiceModelID = Model::pvDeepgramNova2().id;
        ASSERT_TRUE(session.useMode(cloud));
    }
    bool launch() {
        session.copyElsewhere(usersClipboard);
        const bool launched = session.launch();
        EXPECT_TRUE(launched) << session.app().output().toStdString();
        return launched;
    }
    // What landed in the field and the user's clipboard stay as they were.
    void expectNothingDelivered() {
        EXPECT_EQ(session.field().reportedText(), QString());
        EXPECT_EQ(DictationSession::clipboardText(), usersClipboard);
        EXPECT_FALSE(session.app().output().contains(QStringLiteral("Status image IconComplete")));
    }

    void releaseSpaceFirstAndExpect(const QString& text);

    DictationSession session;
    QString speech;
};

TEST_F(DictationControl, PushToTalkRecordsWhileTheKeysAreHeld) {
    AppSwitches::pushToTalkEnabled.write(true);
    session.http.setReply("POST", "/v1/listen", prerecordedAnswer("Held to talk."));
    ASSERT_TRUE(launch());

    ASSERT_TRUE(DictationSession::holdKeys(QStringLiteral("ctrl+alt+space")));
    ASSERT_TRUE(session.waitForImage(QStringLiteral("IconRecording")));
    ASSERT_TRUE(DictationSession::speak(speech));
    ASSERT_TRUE(DictationSession::releaseKeys(QStringLiteral("ctrl+alt+space")));
    EXPECT_TRUE(session.waitForFieldText(QStringLiteral("Held to talk.")))
        << session.app().output().toStdString();
}

// Space goes up first; the answer is delivered while Ctrl and Alt are still down.
void DictationControl::releaseSpaceFirstAndExpect(const QString& text) {
    AppSwitches::pushToTalkEnabled.write(true);
    session.http.setReply("POST", "/v1/listen", prerecordedAnswer(text.toUtf8()));
    ASSERT_TRUE(launch());

    ASSERT_TRUE(DictationSession::holdKeys(QStringLiteral("ctrl+alt+space")));
    ASSERT_TRUE(session.waitForImage(QStringLiteral("IconRecording")));
    ASSERT_TRUE(DictationSession::speak(speech));
    ASSERT_TRUE(DictationSession::releaseKeys(QStringLiteral("space")));
    EXPECT_TRUE(session.waitForFieldText(text, 30s)) << session.field().reportedText().toStdString() << "\n"
                                                     << session.app().output().toStdString();
    EXPECT_TRUE(DictationSession::releaseKeys(QStringLiteral("ctrl+alt")));
}

TEST_F(DictationControl, PushToTalkPastesWhileCtrlAndAltAreStillHeld) {
    releaseSpaceFirstAndExpect(QStringLiteral("Space let go first."));
}

TEST_F(DictationControl, PushToTalkTypesWhileCtrlAndAltAreStillHeld) {
    TextDelivery::simulateKeypressesEnabled.write(true);
    releaseSpaceFirstAndExpect(QStringLiteral("Typed, space let go first."));
}

TEST_F(DictationControl, EscThrowsTheRecordingAwayAndWhileProcessingPastesNothing) {
    Reply late = prerecordedAnswer("Too late.");
    late.delay = 4000ms;
    session.http.setReply("POST", "/v1/listen", late);
    ASSERT_TRUE(launch());

    // While recording: the recording is gone, from the disk too.
    ASSERT_TRUE(session.startWithToggle());
    ASSERT_TRUE(DictationSession::speak(speech));
    ASSERT_TRUE(DictationSession::pressKeys(QStringLiteral("Escape")));
    ASSERT_TRUE(
        TestEnvironment::waitUntil([] { return DictationSession::recordingFolders().isEmpty(); }, 20s));
    EXPECT_FALSE(RunningApp::windowIsShown(QStringLiteral("parlavinetto recording")));

    // While processing: the transcription goes on into the history, and nothing is pasted.
    ASSERT_TRUE(session.dictate(speech));
    ASSERT_TRUE(session.waitForImage(QStringLiteral("IconWorking")));
    ASSERT_TRUE(DictationSession::pressKeys(QStringLiteral("Escape")));
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [] {
            const QStringList folders = DictationSession::recordingFolders();
            return folders.size() == 1 &&
                   DictationSession::resultOf(folders.front()) == QStringLiteral("Too late.");
        },
        60s));
    TestEnvironment::waitUntil([] { return false; }, 2s);
    expectNothingDelivered();
}

TEST_F(DictationControl, AModeSwitchedByURLWhileRecordingTakesTheWholeRecording) {
    ASSERT_TRUE(session.installLocalSpeechModel());
    Mode local;
    local.key = QStringLiteral("local");
    local.name = QStringLiteral("Local");
    ASSERT_TRUE(session.useMode(local)); // the cloud mode stays on disk
    session.http.setReply("POST", "/v1/listen", prerecordedAnswer("All of it."));
    ASSERT_TRUE(launch());

    ASSERT_TRUE(session.startWithToggle());
    ASSERT_TRUE(DictationSession::speak(speech));
    EXPECT_EQ(session.app().runAgain({QStringLiteral("parlavinetto://mode?key=cloud")}), 0);
    ASSERT_TRUE(session.waitForLog(QStringLiteral("Deeplink: Switching to cloud mode"), 20s));
    ASSERT_TRUE(DictationSession::speak(speech));
    ASSERT_TRUE(session.pressToggle());

    EXPECT_TRUE(session.waitForFieldText(QStringLiteral("All of it.")))
        << session.app().output().toStdString();
    const auto requests = session.http.requests();
    const auto sent = std::find_if(requests.begin(), requests.end(), [](const auto& request) {
        return request.target.startsWith("/v1/listen?");
    });
    ASSERT_NE(sent, requests.end());
    const QStringList folders = DictationSession::recordingFolders();
    ASSERT_EQ(folders.size(), 1);
    EXPECT_EQ(DictationSession::metadataOf(folders.front()).value("modeName", ""), "Cloud");
    // Both plays of the speech (16-bit samples at 16 kHz, as in its file), from before and after
    // the switch, give or take a fifth of a second.
    const qint64 spokenBytes = 2 * (QFileInfo(speech).size() - 44);
    EXPECT_GE(sent->body.size(), spokenBytes - 6400) << sent->body.size();
}

TEST_F(DictationControl, AnApplicationPickedForAModeSwitchesToItWhenADictationStartsThere) {
    // The text field installed as an application, under the name the application picker offers.
    const QString entry = AxFixtureProcess::installDesktopEntry(QStringLiteral("Fixture Notes"));
    ASSERT_FALSE(entry.isEmpty());
    const auto choices = applicationChoices(X11Workspace().installedApplications());
    const auto field =
        std::find_if(choices.begin(), choices.end(),
                     [&entry](const InstalledApplication& choice) { return choice.bundleURL == entry; });
    ASSERT_NE(field, choices.end());
    Mode notes;
    notes.key = QStringLiteral("notes");
    notes.name = QStringLiteral("Notes mode");
    notes.voiceModelID = Model::pvDeepgramNova2().id;
    notes.activationApps = {field->name};
    ASSERT_TRUE(DictationSession::writeMode(notes)); // the cloud mode stays the active one
    session.http.setReply("POST", "/v1/listen", prerecordedAnswer("Switched by the application."));
    ASSERT_TRUE(launch());

    ASSERT_TRUE(session.dictate(speech));
    EXPECT_TRUE(session.waitForFieldText(QStringLiteral("Switched by the application.")))
        << session.app().output().toStdString();
    EXPECT_TRUE(
        session.app().output().contains(QStringLiteral("Found mode Notes mode for app ") + field->name));
    const QStringList folders = DictationSession::recordingFolders();
    ASSERT_EQ(folders.size(), 1);
    EXPECT_EQ(DictationSession::metadataOf(folders.front()).value("modeName", ""), "Notes mode");

    // The tray menu shows the mode the application switched on, as after a choice in the menu.
    const TrayModeMenu menu = openTrayModeMenu(session.app());
    EXPECT_EQ(menu.ticked, QStringList{QStringLiteral("Notes mode")}) << menu.modes.join(u'|').toStdString();
    EXPECT_TRUE(menu.items.contains(QStringLiteral("Notes mode (English)")))
        << menu.items.join(u'|').toStdString();
    EXPECT_FALSE(menu.items.contains(QStringLiteral("Cloud (English)")));
    DictationSession::pressKeys(QStringLiteral("Escape"));
    DictationSession::pressKeys(QStringLiteral("Escape"));
}

TEST_F(DictationControl, AFailingServiceShowsAnAlertAndTheNextDictationStillLandsInTheField) {
    session.http.setReply("POST", "/v1/listen", Reply::text(503, "overloaded"));
    ASSERT_TRUE(launch());

    ASSERT_TRUE(session.dictate(speech));
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [] { return RunningApp::windowIsShown(QStringLiteral("parlavinetto")); }, 60s))
        << session.app().output().toStdString();
    EXPECT_EQ(DictationSession::activeWindowTitle(), QStringLiteral("Notes"))
        << "the alert leaves the focus alone";
    TestEnvironment::waitUntil([] { return false; }, 1s);
    expectNothingDelivered();

    // With the alert still open, the next dictation goes where the user types.
    session.http.setReply("POST", "/v1/listen", prerecordedAnswer("Second try."));
    ASSERT_TRUE(session.dictate(speech));
    EXPECT_TRUE(session.waitForFieldText(QStringLiteral("Second try.")));
    EXPECT_TRUE(RunningApp::windowIsShown(QStringLiteral("parlavinetto")));
}

} // namespace
