// What a dictation reads of the desktop for the language model's prompt, with two real
// applications open: Firefox (started as a desktop starts it) with a private draft in the focused
// field of its page, and the text field the user dictates into. With the field in front, the
// prompt names the application in front and describes its focused field only when that
// application shows it on the accessibility bus; the draft of the browser behind never reaches the
// chat service. With the browser in front, its page is read once for the speech service's keywords
// and for the prompt, and the reading writes nothing on standard error. Each test leaves the
// desktop's accessibility switch as it found it. Skips without Firefox.

#include "Models/Model.h"
#include "Modes/ParlavinettoServiceKey.h"
#include "Platform/linux/AtspiAxBackend.h"
#include "Platform/linux/AtspiStatusSwitch.h"
#include "Platform/linux/AtspiThread.h"
#include "Speech/CloudSpeechWiring.h"
#include "support/DesktopBrowser.h"
#include "support/DictationSession.h"
#include "support/SpeechServiceAnswers.h"
#include "support/TestEnvironment.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Reply = FixtureHttpServer::Reply;

const QByteArray draftPage = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>Bank message</title></head>
<body>
<h1>Write to the bank</h1>
<p>Yesterday Ada Lovelace opened an account in Turin.</p>
<textarea id="draft" aria-label="Message" rows="4" cols="40">private draft to the bank</textarea>
<script>window.addEventListener('load', () => document.getElementById('draft').focus());</script>
</body></html>
)";

const QByteArray draft = "private draft to the bank";

class FrontApplicationContext : public ::testing::Test {
protected:
    void SetUp() override {
        if (DesktopBrowser::executable(DesktopBrowser::Kind::firefox).isEmpty()) {
            GTEST_SKIP() << "Firefox is not installed";
        }
        switchBefore = AtspiStatusSwitch::isEnabled();
        ASSERT_TRUE(switchBefore) << "the session has no accessibility bus";
        ASSERT_TRUE(AtspiStatusSwitch::setEnabled(false));
        session.storeKey(speechServiceKeyAccount, QStringLiteral("dg-e2e-key"));
        session.storeKey(ParlavinettoServiceKey::keyringAccount, QStringLiteral("pk-e2e-chat"));
        session.http.setReply(
            "POST", "/v1/listen",
            Reply::text(200, SpeechServiceAnswers::prerecorded("Hello."), "application/json"));
        session.http.setReply(
            "POST", "/v1/chat/completions",
            Reply::chunked(200, {"data: {\"choices\":[{\"delta\":{\"content\":\"Rewritten.\"}}]}\n\n",
                                 "data: [DONE]\n\n"}));
        session.http.setReply("GET", "/draft.html", Reply::text(200, draftPage, "text/html; charset=utf-8"));
        Mode mode;
        mode.key = QStringLiteral("context");
        mode.name = QStringLiteral("With context");
        mode.voiceModelID = Model::pvDeepgramNova2().id;
        mode.languageModelEnabled = true;
        mode.languageModelID = Model::pvGpt4oMini().id;
        mode.prompt = QStringLiteral("Rewrite the text.");
        mode.contextFromActiveApplication = true;
        ASSERT_TRUE(session.useMode(mode));
        speech = DictationSession::speechFile(QStringLiteral("hello from the test"), "speech.wav");
        ASSERT_FALSE(speech.isEmpty());
    }
    void TearDown() override {
        firefox.reset();
        if (switchBefore) {
            AtspiStatusSwitch::setEnabled(*switchBefore);
        }
        // The accessibility thread takes the answers to the requests still in flight before the
        // process ends.
        AtspiThread::shared().run<bool>([] { return true; }, 60s);
    }

    // Firefox with the draft page, once its focused field shows the draft on the accessibility bus.
    bool startFirefoxWithTheDraftFocused() {
        firefox = std::make_unique<DesktopBrowser>(DesktopBrowser::Kind::firefox);
        if (!firefox->start(session.http.baseUrl() + QStringLiteral("/draft.html"))) {
            return false;
        }
        return TestEnvironment::waitUntil(
            [&] { return firefox->inFront() && focusedTextOfFirefox().contains(QLatin1String(draft)); }, 90s);
    }
    // The text of the element Firefox itself calls focused, in its active or its inactive window.
    QString focusedTextOfFirefox() {
        const auto focused = backend.copyAttributeValue(backend.createApplication(firefox->processId()),
                                                        QStringLiteral("AXFocusedUIElement"));
        const auto* element = focused.value ? std::get_if<AXUIElement>(&focused.value->value) : nullptr;
        if (!element) {
            return {};
        }
        const auto value = backend.copyAttributeValue(*element, QStringLiteral("AXValue"));
        const auto* text = value.value ? std::get_if<QString>(&value.value->value) : nullptr;
        return text ? *text : QString();
    }
    static bool bringNotesToFront() {
        return TestEnvironment::waitUntil(
            [] {
                QProcess::execute(QStringLiteral("xdotool"),
                                  {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                   QStringLiteral("--name"), QStringLiteral("^Notes$"),
                                   QStringLiteral("windowactivate")});
                return DictationSession::activeWindowTitle() == QStringLiteral("Notes");
            },
            20s);
    }
    // The body of the chat request, once it has been made.
    QByteArray chatRequest() {
        TestEnvironment::waitUntil(
            [&] { return session.http.requestCount("POST", "/v1/chat/completions") > 0; }, 120s);
        for (const auto& request : session.http.requests()) {
            if (request.target == "/v1/chat/completions") {
                return request.body;
            }
        }
        return {};
    }
    QByteArray listenTarget() {
        for (const auto& request : session.http.requests()) {
            if (request.target.startsWith("/v1/listen")) {
                return request.target;
            }
        }
        return {};
    }

    std::optional<bool> switchBefore;
    DictationSession session;
    AtspiAxBackend backend;
    std::unique_ptr<DesktopBrowser> firefox;
    QString speech;
};

struct FrontField {
    const char* label;
    AxFixtureProcess::Accessibility accessibility;
    // What the prompt says of the focused field; none: nothing.
    const char* description;
};

class FrontFieldBesideABrowser : public FrontApplicationContext,
                                 public ::testing::WithParamInterface<FrontField> {};

TEST_P(FrontFieldBesideABrowser, TheFocusedFieldOfTheBrowserBehindNeverReachesThePrompt) {
    // Started before the switch goes on, as a desktop starts it, the field is not on the bus.
    ASSERT_TRUE(session.launch(GetParam().accessibility)) << session.app().output().toStdString();
    ASSERT_TRUE(AtspiStatusSwitch::setEnabled(true));
    ASSERT_TRUE(startFirefoxWithTheDraftFocused());
    ASSERT_TRUE(bringNotesToFront());
    ASSERT_TRUE(TestEnvironment::waitUntil([&] {
        return focusedTextOfFirefox().contains(QLatin1String(draft));
    })) << "behind the field, Firefox still calls its draft focused";

    ASSERT_TRUE(session.dictate(speech)) << session.app().output().toStdString();
    const QByteArray prompt = chatRequest();
    ASSERT_FALSE(prompt.isEmpty()) << session.app().output().toStdString();
    EXPECT_FALSE(prompt.contains(draft)) << prompt.toStdString();
    EXPECT_TRUE(prompt.contains("User is currently using ")) << prompt.toStdString();
    if (GetParam().description) {
        EXPECT_TRUE(prompt.contains(QByteArray("Focused on this element: ") + GetParam().description))
            << prompt.toStdString();
    } else {
        EXPECT_FALSE(prompt.contains("Focused on this element")) << prompt.toStdString();
    }
    EXPECT_TRUE(session.waitForFieldText(QStringLiteral("Rewritten.")))
        << session.app().output().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    FrontFields, FrontFieldBesideABrowser,
    ::testing::Values(FrontField{"NotOnTheBus", AxFixtureProcess::Accessibility::asDesktop, nullptr},
                      FrontField{"ShownOnTheBus", AxFixtureProcess::Accessibility::forcedOn,
                                 "role=AXTextField, title=Name"}),
    [](const ::testing::TestParamInfo<FrontField>& field) { return std::string(field.param.label); });

TEST_F(FrontApplicationContext, ThePageInFrontIsReadOnceForTheKeywordsAndThePrompt) {
    ASSERT_TRUE(session.launch()) << session.app().output().toStdString();
    ASSERT_TRUE(AtspiStatusSwitch::setEnabled(true));
    ASSERT_TRUE(startFirefoxWithTheDraftFocused());
    const qsizetype from = session.app().lines().size();

    ASSERT_TRUE(session.dictate(speech)) << session.app().output().toStdString();
    const QByteArray prompt = chatRequest();
    ASSERT_FALSE(prompt.isEmpty()) << session.app().output().toStdString();
    EXPECT_TRUE(prompt.contains("Lovelace")) << prompt.toStdString();
    EXPECT_TRUE(listenTarget().contains("keywords=Lovelace")) << listenTarget().toStdString();
    EXPECT_TRUE(session.waitForLog(QStringLiteral("Status image IconComplete"), 60s))
        << session.app().output().toStdString();

    const QStringList lines = session.app().lines().mid(from);
    EXPECT_EQ(lines.filter(QStringLiteral("Signpost Fetch Frontmost Window UITree")).size(), 1)
        << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral("AT-SPI")).isEmpty()) << lines.join(u'\n').toStdString();
}

} // namespace
