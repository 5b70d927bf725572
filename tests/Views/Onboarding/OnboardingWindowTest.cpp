// The onboarding window over a launched application delegate with the platform doubles, driven
// with QTest as a user would: every page forwards and back, the accessibility warning, the
// language detected once and kept, the model downloaded from a fixture server (also failing and
// stopped), the microphone choice, a first dictation's events, the tray page, finishing and
// closing early.

#include "Views/Onboarding/OnboardingWindow.h"

#include "App/KeyboardManager.h"
#include "Audio/AudioManager.h"
#include "Core/AppEvents.h"
#include "Core/AppSwitches.h"
#include "Models/ModelManager.h"
#include "Models/ModelSources.h"
#include "Modes/ModeManager.h"
#include "Platform/linux/network/QtHttpClient.h"
#include "Views/Kit/AccessibilityConsent.h"
#include "Views/Kit/SwitchButton.h"
#include "Views/Onboarding/AccessibilityPage.h"
#include "Views/Onboarding/AppMenuPage.h"
#include "Views/Onboarding/AudioDevicePage.h"
#include "Views/Onboarding/CompletionPage.h"
#include "Views/Onboarding/DictationPage.h"
#include "Views/Onboarding/KeyCapsView.h"
#include "Views/Onboarding/LanguagePage.h"
#include "Views/Onboarding/ModelDownloadControl.h"
#include "Views/Onboarding/ModelPage.h"
#include "Views/Onboarding/OnboardingKit.h"
#include "Views/Onboarding/OnboardingView.h"
#include "Views/Settings/AboutView.h"
#include "support/AppDelegateRig.h"
#include "support/FixtureHttpServer.h"
#include "support/ModelFileReplies.h"
#include "support/TestEnvironment.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Runs the real window, managers and HTTP client, while the desktop around them is replaced by the
// rig and by the members below. A test sets those members, calls open(), and then walks by
// clicking or by moving the flow directly. The context reads the members when it is asked, so a
// test can change them while the window is open.
class OnboardingWindowTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start());
        // The catalogue reads the hub's address when it is built: both point at the fixture.
        ModelSourceKeys::modelHubAddress.write(server.baseUrl() + QStringLiteral("/hub/"));
        ModelSourceKeys::modelFileServerAddress.write(server.baseUrl() + QStringLiteral("/files/"));
        rig = std::make_unique<AppDelegateRig>(std::make_shared<QtHttpClient>());
        // The sources are in place before launch(), so the delegate finds two devices from its
        // start.
        rig->backend->setSources({{QStringLiteral("mic"), QStringLiteral("Built-in Microphone"), 1, {}},
                                  {QStringLiteral("usb"), QStringLiteral("USB Headset"), 2, {}}},
                                 QStringLiteral("mic"));
        rig->launch();
    }

    // The fields are filled by position, so their order here must match the struct's. The lambdas
    // hold this fixture's address and the first three fields come from the delegate; the window
    // must therefore be gone before either is, which TearDown sees to.
    OnboardingContext context() {
        AppDelegate& delegate = *rig->delegate;
        return {delegate.modeManager(),
                delegate.modelManager(),
                delegate.audioManager(),
                [this] { return trusted; },
                [this]() -> Result<void, QString> {
                    // Counted before the result is chosen, so a failing setup counts as a run too.
                    ++setupRuns;
                    if (setupFailure) {
                        return fail(*setupFailure);
                    }
                    return {};
                },
                [this] { return hasStatusArea; },
                [this] { return rig->shortcuts->combination(ShortcutName::toggleRecording); },
                [this] { return preferredLanguages; },
                [this](const QUrl& link) { openedLinks << link; }};
    }

    // The window is created on the heap because it deletes itself when closed; the guarded pointer
    // then turns null. Waiting until it is exposed matters, because the button lookup skips what
    // is not visible.
    OnboardingWindow& open() {
        window = new OnboardingWindow(context());
        window->present();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return *window;
    }

    // Lets pending events run first, so that a page change just requested has happened. Null means
    // that the window is gone or that a page of another type is showing, so asserting on the
    // result also checks which page it is. The pointer is good only until the next page change.
    template <typename Page> Page* page() {
        TestEnvironment::processEvents();
        return window ? qobject_cast<Page*>(window->view()->page()) : nullptr;
    }

    // Needs an open window: unlike page(), it does not check for a closed one.
    int tab() const { return window->view()->flow().selectedTab(); }

    // Opens the window, goes to the model page and starts the recommended model's download, which
    // the server holds after its first bytes until server.release().
    void startAHeldDownload() {
        FixtureHttpServer::Reply held = modelFileReply(Model::baseEn());
        // 1024 bytes are enough for a progress above zero but leave the download unfinished, so a
        // test can act in the middle of it for as long as it needs.
        held.holdAfterBytes = 1024;
        server.setReply("GET", "/files/ggml-base.en.bin", held);
        open();
        window->view()->flow().nextPage();
        window->view()->flow().nextPage();
        // A failed assertion leaves only this helper, not the test that called it. Callers
        // therefore wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(click(page<ModelPage>(), QStringLiteral("Download")));
        ASSERT_TRUE(TestEnvironment::waitUntil(
            [&] { return rig->delegate->modelManager().downloadProgress(Model::baseEn()) > 0; }, 20s));
    }

    // Finds a button by what the user reads on it. A KeyHintButton keeps its title in label(), so
    // text() would not do for it. Hidden buttons are passed over, since a page may hold controls
    // that are not showing at the moment. The page must not be null.
    static QPushButton* button(QWidget* page, const QString& text) {
        for (auto* candidate : page->findChildren<QPushButton*>()) {
            const auto* hinted = qobject_cast<KeyHintButton*>(candidate);
            if ((hinted ? hinted->label() : candidate->text()) == text && candidate->isVisible()) {
                return candidate;
            }
        }
        return nullptr;
    }

    // A mouse click on a disabled button would simply have no effect, so that case is reported as
    // false, like a missing button. Events are processed after the click, and callers can check
    // the result straight away.
    static bool click(QWidget* page, const QString& text) {
        QPushButton* target = button(page, text);
        if (!target || !target->isEnabled()) {
            return false;
        }
        QTest::mouseClick(target, Qt::LeftButton);
        TestEnvironment::processEvents();
        return true;
    }

    // The page goes by the file's presence, so a few bytes are enough to pass for a downloaded
    // model. Call it before the model page is opened, which then offers "Continue" from the start.
    // The file is written out and closed when the local goes out of scope.
    void installRecommendedModel() {
        const QString path = rig->delegate->modeManager().recommendedVoiceModel().localURL();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("model");
    }

    QString activeLanguage() { return rig->delegate->modeManager().activeMode().language; }

    FixtureHttpServer server;
    // Declared after the server and so destroyed before it, together with the HTTP client that may
    // still be talking to it.
    std::unique_ptr<AppDelegateRig> rig;
    // Becomes null when the window deletes itself, which is how tests see that it closed.
    QPointer<OnboardingWindow> window;
    bool trusted = true;
    bool hasStatusArea = true;
    std::optional<QString> setupFailure;
    int setupRuns = 0;
    QStringList preferredLanguages{QStringLiteral("en-US")};
    QList<QUrl> openedLinks;

    // Runs while the delegate and the members still exist, which the window's context refers to.
    // For a window that has already closed the pointer is null, and deleting null does nothing.
    void TearDown() override { delete window.data(); }
};

TEST_F(OnboardingWindowTest, EveryPageForwardsThenBackWithItsOwnControls) {
    // Without the file the model page would show "Download", and the third "Continue" would not be
    // found.
    installRecommendedModel();
    open();
    ASSERT_TRUE(page<AccessibilityPage>());
    EXPECT_FALSE(button(window->view()->page(), QStringLiteral("Back"))) << "the first page has no way back";
    // The accessibility page takes two presses: the first runs the setup and stays, the second
    // moves on. That is why the pages reached start with 0 and then 1, and why seven clicks cover
    // six moves. "skip this" leaves the dictation page, and "Next" leaves the tray page.
    const QStringList forward = {QStringLiteral("Turn on accessibility"),
                                 QStringLiteral("Continue"),
                                 QStringLiteral("Continue"),
                                 QStringLiteral("Continue"),
                                 QStringLiteral("Continue"),
                                 QStringLiteral("skip this"),
                                 QStringLiteral("Next")};
    const std::vector<int> reached = {0, 1, 2, 3, 4, 5, 6};
    for (qsizetype step = 0; step < forward.size(); ++step) {
        ASSERT_TRUE(click(window->view()->page(), forward[step]))
            << forward[step].toStdString() << " on " << tab();
        EXPECT_EQ(tab(), reached[size_t(step)]) << forward[step].toStdString();
    }
    ASSERT_TRUE(page<CompletionPage>());
    EXPECT_FALSE(button(window->view()->page(), QStringLiteral("Back")))
        << "the completion page has no way back";
    // The second press on the first page must not run the setup again.
    EXPECT_EQ(setupRuns, 1);

    // From the completion page there is no way back: the flow's own action takes it to the tray
    // page, and from there each page's "Back" goes one page back down to the language page.
    window->view()->flow().previousPage();
    // The flow's step has gone from 6 to 5, so the first "Back" lands on 4.
    for (const int expected : {4, 3, 2, 1}) {
        ASSERT_TRUE(click(window->view()->page(), QStringLiteral("Back"))) << "from page " << tab();
        EXPECT_EQ(tab(), expected);
    }
    ASSERT_TRUE(page<LanguagePage>());
    // The language page offers no way back either, so the user cannot return to the accessibility
    // page by a button.
    EXPECT_FALSE(button(window->view()->page(), QStringLiteral("Back")));
    EXPECT_FALSE(AppSwitches::completedOnboarding.read()) << "walking stores nothing";
}

TEST_F(OnboardingWindowTest, CtrlEnterPressesThePagesMainButtonUnlessItIsDisabled) {
    open();
    // The same key does what the page's button says at the time: the first press runs the setup,
    // the second continues. The service counts as trusted here, so no warning comes in between.
    QTest::keyClick(window, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(setupRuns, 1);
    QTest::keyClick(window, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(tab(), OnboardingFlow::language);
    // Key_Enter is the key on the number pad, which Qt reports apart from Key_Return; both have to
    // work.
    QTest::keyClick(window, Qt::Key_Enter, Qt::ControlModifier);
    ASSERT_EQ(tab(), OnboardingFlow::model);

    // The reply has to be set before the next key press starts the download. It is held after 1024
    // bytes, so the page stays at "Downloading" while the shortcut is tried.
    server.setReply("GET", "/files/ggml-base.en.bin", [] {
        FixtureHttpServer::Reply reply = modelFileReply(Model::baseEn());
        reply.holdAfterBytes = 1024;
        return reply;
    }());
    QTest::keyClick(window, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return page<ModelPage>()->state().isDownloading(); }));
    EXPECT_FALSE(page<ModelPage>()->primaryButton()->isEnabled());
    QTest::keyClick(window, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(tab(), OnboardingFlow::model) << "the disabled \"Downloading\" ignores the shortcut";
    // Cancelled before the server is released, so that the rest of the file does not complete a
    // download while the test is ending.
    rig->delegate->modelManager().cancelDownload(page<ModelPage>()->selectedModel());
    server.release();
}

TEST_F(OnboardingWindowTest, WithoutTheAccessibilityServiceContinueWarnsAndTheWarningCanGoOn) {
    trusted = false;
    setupFailure = QStringLiteral("No such schema");
    open();
    // The setup fails, yet the button changes to "Continue": the user is told the reason but not
    // kept from going on.
    ASSERT_TRUE(click(page<AccessibilityPage>(), QStringLiteral("Turn on accessibility")));
    QLabel* message = page<AccessibilityPage>()->setupMessage();
    EXPECT_TRUE(message->isVisible());
    EXPECT_TRUE(message->text().contains(QStringLiteral("No such schema"))) << message->text().toStdString();

    ASSERT_TRUE(click(page<AccessibilityPage>(), QStringLiteral("Continue")));
    // The click above has returned while the warning is open, so the warning does not block the
    // caller. That lets the test reach its buttons: 0 is "Continue" and 1 is "Cancel".
    QMessageBox* alert = page<AccessibilityPage>()->permissionAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("Accessibility has not been Enabled"));
    QTest::mouseClick(alert->buttons().at(1), Qt::LeftButton);
    TestEnvironment::processEvents();
    EXPECT_EQ(tab(), OnboardingFlow::accessibility) << "Cancel stays";

    // The trust is asked for again at each press, so access granted while the page was open counts
    // without another setup run.
    trusted = true;
    ASSERT_TRUE(click(page<AccessibilityPage>(), QStringLiteral("Continue")));
    EXPECT_EQ(tab(), OnboardingFlow::language) << "granted meanwhile: no warning";

    // Coming back shows the page in its first state again, with "Turn on accessibility" to press
    // before "Continue".
    window->view()->flow().previousPage();
    trusted = false;
    ASSERT_TRUE(click(page<AccessibilityPage>(), QStringLiteral("Turn on accessibility")));
    ASSERT_TRUE(click(page<AccessibilityPage>(), QStringLiteral("Continue")));
    ASSERT_TRUE(page<AccessibilityPage>()->permissionAlert());
    QMessageBox* again = page<AccessibilityPage>()->permissionAlert();
    QTest::mouseClick(again->buttons().at(0), Qt::LeftButton);
    TestEnvironment::processEvents();
    EXPECT_EQ(tab(), OnboardingFlow::language) << "the warning's Continue goes on without the service";
}

// Before the user agrees, the page says what is read, where it goes and who takes part when.
TEST_F(OnboardingWindowTest, TheAccessibilityPageSaysWhatSwitchingItOnMeans) {
    open();
    QStringList texts;
    for (const QLabel* label : page<AccessibilityPage>()->findChildren<QLabel*>()) {
        texts << label->text();
    }
    const QString all = texts.join(u'\n');
    // The title has to be a label of its own, while the consent text may stand inside a longer
    // label, so it is searched for in the joined text.
    EXPECT_TRUE(texts.contains(AccessibilityConsent::title)) << all.toStdString();
    EXPECT_TRUE(all.contains(AccessibilityConsent::consent)) << all.toStdString();
    // These phrases are looked for in the consent text itself. With the check above, that the page
    // shows this text, it follows that the user gets to read them.
    for (const char* said : {"selected text", "focused field", "window text", "cloud service",
                             "Chromium-family browsers", "Qt applications", "started again"}) {
        EXPECT_TRUE(AccessibilityConsent::consent.contains(QString::fromUtf8(said))) << said;
    }
}

TEST_F(OnboardingWindowTest, LearnMoreOpensTheHelpAndChangesNothing) {
    open();
    ASSERT_TRUE(click(page<AccessibilityPage>(), QStringLiteral("Learn more")));
    // The link goes through the context's callback, which only notes it, so no browser is started.
    EXPECT_EQ(openedLinks, QList<QUrl>{QUrl(AccessibilityPage::helpAddress)});
    // Reading the help does not count as a try of the setup; the button keeps its first title.
    EXPECT_TRUE(button(page<AccessibilityPage>(), QStringLiteral("Turn on accessibility")));
}

TEST_F(OnboardingWindowTest, TheLanguageIsDetectedOnceAndTheUsersChoiceIsKept) {
    preferredLanguages = {QStringLiteral("fr-CA"), QStringLiteral("en")};
    open();
    window->view()->flow().nextPage();
    ASSERT_TRUE(page<LanguagePage>());
    EXPECT_EQ(page<LanguagePage>()->languagePicker()->currentData().toString(), QStringLiteral("fr"));
    EXPECT_EQ(activeLanguage(), QStringLiteral("fr")) << "written as soon as the page shows";

    QComboBox* picker = page<LanguagePage>()->languagePicker();
    // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex. The
    // test therefore sends the signal itself, and without it the page would not store the choice.
    picker->setCurrentIndex(picker->findData(QStringLiteral("auto")));
    Q_EMIT picker->activated(picker->currentIndex());
    EXPECT_EQ(activeLanguage(), QStringLiteral("auto"));

    ASSERT_TRUE(click(page<LanguagePage>(), QStringLiteral("Continue")));
    // Leaving and returning would detect "fr" a second time if detection ran on every visit, and
    // that would overwrite the user's "auto".
    ASSERT_TRUE(click(page<ModelPage>(), QStringLiteral("Back")));
    ASSERT_TRUE(page<LanguagePage>());
    EXPECT_EQ(page<LanguagePage>()->languagePicker()->currentData().toString(), QStringLiteral("auto"))
        << "coming back keeps the choice";
    EXPECT_EQ(activeLanguage(), QStringLiteral("auto"));
}

TEST_F(OnboardingWindowTest, AnEnglishSystemWritesNothingUntilTheUserPicks) {
    open();
    int saves = 0;
    // Registered before the language page is shown, so a save made by the page's own detection
    // would be counted as well. The observation lasts as long as this local, which must live to
    // the end of the test.
    Observation observation =
        observeNotificationScoped(AppEvent::modeStateUpdated, [&](const QVariant&) { ++saves; });
    window->view()->flow().nextPage();
    ASSERT_TRUE(page<LanguagePage>());
    QComboBox* picker = page<LanguagePage>()->languagePicker();
    Q_EMIT picker->activated(picker->currentIndex());
    EXPECT_EQ(saves, 0) << "the same language again writes nothing";
    picker->setCurrentIndex(picker->findData(QStringLiteral("de")));
    Q_EMIT picker->activated(picker->currentIndex());
    // "de" is activated twice but saved once, because the second time it is already the mode's
    // language.
    Q_EMIT picker->activated(picker->currentIndex());
    EXPECT_EQ(saves, 1);
}

TEST_F(OnboardingWindowTest, TheRecommendedModelDownloadsFromTheServerAndBecomesTheModesModel) {
    server.setReply("GET", "/files/ggml-base.en.bin", modelFileReply(Model::baseEn()));
    open();
    window->view()->flow().nextPage();
    window->view()->flow().nextPage();
    ModelPage* modelPage = page<ModelPage>();
    ASSERT_TRUE(modelPage);
    EXPECT_EQ(modelPage->selectedModel().id, QStringLiteral("base.en")) << "x86-64 and English";
    ASSERT_TRUE(click(modelPage, QStringLiteral("Download")));
    // Checked right after the click without waiting for the server, so the button has to change
    // when the download is requested and not when the first bytes arrive.
    EXPECT_EQ(modelPage->primaryButton()->label(), QStringLiteral("Downloading"));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return modelPage->state().isDownloadComplete(); }, 20s));
    // The page's word is compared with the disk: when the state says complete, the file must
    // already be at its final place.
    EXPECT_TRUE(QFile::exists(modelPage->selectedModel().localURL()));
    // The status line follows the manager's next announcement of the download.
    EXPECT_TRUE(TestEnvironment::waitUntil([&] {
        return modelPage->downloadControl()->statusLabel()->text() == QStringLiteral("Downloaded");
    })) << modelPage->downloadControl()->statusLabel()->text().toStdString();
    EXPECT_EQ(rig->delegate->modeManager().activeMode().voiceModelID, QStringLiteral("base.en"))
        << "the mode has the model as soon as it is on disk, before Continue";
    ASSERT_TRUE(click(modelPage, QStringLiteral("Continue")));
    EXPECT_EQ(tab(), OnboardingFlow::microphone);
    EXPECT_EQ(rig->delegate->modeManager().activeMode().voiceModelID, QStringLiteral("base.en"));
}

TEST_F(OnboardingWindowTest, AModelDownloadedAfterTheWindowClosedIsTheModesModelAllTheSame) {
    // While the download is held the file cannot be complete, so the window is certain to close
    // before the model arrives.
    ASSERT_NO_FATAL_FAILURE(startAHeldDownload());
    window->close();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !window; }));
    const QString before = rig->delegate->modeManager().activeMode().voiceModelID;
    // Makes sure that the later change comes from the finished download and was not there from the
    // start.
    EXPECT_NE(before, QStringLiteral("base.en"));
    // From here the window no longer exists, so taking the model over into the mode cannot depend
    // on it or on its page.
    server.release();
    EXPECT_TRUE(TestEnvironment::waitUntil(
        [&] { return rig->delegate->modeManager().activeMode().voiceModelID == QStringLiteral("base.en"); },
        20s))
        << "the mode keeps " << rig->delegate->modeManager().activeMode().voiceModelID.toStdString();
    EXPECT_FALSE(AppSwitches::completedOnboarding.read()) << "the onboarding itself is not done";
}

TEST_F(OnboardingWindowTest, AFinishedDownloadLeavesAModelThatNoLongerFitsOrThatTheUserChangedAlone) {
    // Each row changes the mode while the download is held. An empty expected value means that the
    // model set before the download, "small", has to stay.
    const struct {
        const char* what;
        std::function<void(ModeManager&)> meanwhile;
        QString expected;
    } cases[] = {
        {"the language changed: another model is recommended",
         [](ModeManager& modes) {
             Mode mode = modes.activeMode();
             mode.language = QStringLiteral("de");
             ASSERT_TRUE(modes.saveMode(mode));
         },
         QString()},
        {"the user chose another model",
         [](ModeManager& modes) {
             Mode mode = modes.activeMode();
             mode.voiceModelID = QStringLiteral("medium");
             ASSERT_TRUE(modes.saveMode(mode));
         },
         QStringLiteral("medium")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The earlier row has left the file on disk. It is removed and the manager looks again,
        // otherwise the model page would show "Continue" and the helper would find no "Download"
        // to click.
        QFile::remove(Model::baseEn().localURL());
        rig->delegate->modelManager().refreshDownloadedModels();
        ModeManager& modes = rig->delegate->modeManager();
        Mode reset = modes.activeMode();
        // Sets back what the first row changed: with "de" left over, the page would not recommend
        // base.en.
        reset.language = QStringLiteral("en");
        // "small" is neither the downloaded model nor the one the second row picks, so the value
        // found at the end tells which of the three won.
        reset.voiceModelID = QStringLiteral("small");
        ASSERT_TRUE(modes.saveMode(reset));
        ASSERT_NO_FATAL_FAILURE(startAHeldDownload());
        c.meanwhile(modes);
        server.release();
        // Waits for the manager and not for the mode, because the mode is expected not to change.
        // The events processed afterwards give a wrong change the chance to show.
        ASSERT_TRUE(TestEnvironment::waitUntil(
            [&] { return rig->delegate->modelManager().isDownloaded(Model::baseEn()); }, 20s));
        TestEnvironment::processEvents();
        EXPECT_EQ(modes.activeMode().voiceModelID,
                  c.expected.isEmpty() ? QStringLiteral("small") : c.expected);
        // The next row opens a window of its own, and the pointer can follow only one.
        delete window.data();
    }
}

TEST_F(OnboardingWindowTest, AFailedOrStoppedDownloadGivesTheButtonBackAndSaysWhy) {
    server.setReply("GET", "/files/ggml-base.en.bin", FixtureHttpServer::Reply::text(404, "gone"));
    open();
    window->view()->flow().nextPage();
    window->view()->flow().nextPage();
    ModelPage* modelPage = page<ModelPage>();
    ASSERT_TRUE(click(modelPage, QStringLiteral("Download")));
    // The server's 404 ends the download without user action, so waiting for the state is enough.
    // The status must then appear in the message, so the user learns the reason.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !modelPage->state().isDownloading(); }, 20s));
    EXPECT_EQ(modelPage->primaryButton()->label(), QStringLiteral("Download"));
    EXPECT_TRUE(modelPage->primaryButton()->isEnabled());
    EXPECT_TRUE(modelPage->message()->text().contains(QStringLiteral("404")))
        << modelPage->message()->text().toStdString();

    FixtureHttpServer::Reply held = modelFileReply(Model::baseEn());
    held.holdAfterBytes = 1024;
    server.setReply("GET", "/files/ggml-base.en.bin", held);
    // The control shows its button again once the manager has announced the failed download,
    // which may come after the page has heard of it.
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [&] { return modelPage->downloadControl()->downloadButton()->isVisible(); }));
    // This is the second way to start the download: the control's own button and not the page's
    // main one. The page has to follow it just the same.
    ASSERT_TRUE(click(modelPage->downloadControl(), modelPage->downloadControl()->downloadButton()->text()));
    EXPECT_EQ(modelPage->primaryButton()->label(), QStringLiteral("Downloading"))
        << "the control's download too";
    EXPECT_TRUE(modelPage->message()->isHidden()) << "a new try clears the reason";
    // The stop button is not there at once after the click, so the test waits before pressing it.
    ASSERT_TRUE(
        TestEnvironment::waitUntil([&] { return modelPage->downloadControl()->stopButton()->isVisible(); }));
    QTest::mouseClick(modelPage->downloadControl()->stopButton(), Qt::LeftButton);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !modelPage->state().isDownloading(); }, 20s));
    // Released only after the stop has been noticed; earlier, the download might have finished
    // first.
    server.release();
    EXPECT_EQ(modelPage->primaryButton()->label(), QStringLiteral("Download"));
    // A stop by the user has a text of its own and is not reported as a failure, and no file is
    // left at the model's place.
    EXPECT_EQ(modelPage->message()->text(), QStringLiteral("The download was stopped."));
    EXPECT_FALSE(QFile::exists(modelPage->selectedModel().localURL()));
    EXPECT_EQ(tab(), OnboardingFlow::model);
}

TEST_F(OnboardingWindowTest, ContinueNeedsTheModelFileOnDisk) {
    installRecommendedModel();
    open();
    window->view()->flow().nextPage();
    window->view()->flow().nextPage();
    ModelPage* modelPage = page<ModelPage>();
    EXPECT_EQ(modelPage->primaryButton()->label(), QStringLiteral("Continue")) << "already on disk";
    // Removed behind the page's back, so the button still reads "Continue". The press has to look
    // at the disk again rather than trust what the page knew when it opened.
    ASSERT_TRUE(QFile::remove(modelPage->selectedModel().localURL()));
    ASSERT_TRUE(click(modelPage, QStringLiteral("Continue")));
    EXPECT_EQ(tab(), OnboardingFlow::model);
    EXPECT_EQ(modelPage->primaryButton()->label(), QStringLiteral("Download"));
    // A model whose file is missing must not end up in the mode.
    EXPECT_NE(rig->delegate->modeManager().activeMode().voiceModelID, QStringLiteral("base.en"));
}

TEST_F(OnboardingWindowTest, TheMicrophoneChoiceIsTheAudioManagersSetting) {
    open();
    // The microphone page has index 3, so three steps from the first page lead there. The loops in
    // the tests below work the same way.
    for (int step = 0; step < OnboardingFlow::microphone; ++step) {
        window->view()->flow().nextPage();
    }
    AudioDevicePage* audio = page<AudioDevicePage>();
    ASSERT_TRUE(audio);
    // The device list may be filled after the page is shown, so the test waits for both sources.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return audio->devicePicker()->count() == 2; }));
    EXPECT_TRUE(audio->defaultSwitch()->isChecked());
    EXPECT_FALSE(audio->devicePicker()->isEnabled()) << "the default is used";
    // The setting is written by the switch itself, before "Continue" is pressed, and the picker
    // becomes usable in the same moment.
    QTest::mouseClick(audio->defaultSwitch(), Qt::LeftButton);
    EXPECT_FALSE(AudioSettings::useDefaultAudioDevice.read());
    EXPECT_TRUE(audio->devicePicker()->isEnabled());
    audio->devicePicker()->setCurrentIndex(1);
    // Sent by hand, as setCurrentIndex alone does not count as the user's choice. Index 1 is the
    // USB headset.
    Q_EMIT audio->devicePicker()->activated(1);
    EXPECT_EQ(AudioSettings::selectedDeviceID.read(), QStringLiteral("usb"))
        << "the device's id, not its name";
    EXPECT_EQ(audio->continueButton()->label(), QStringLiteral("Continue"))
        << "recording needs no permission";
    ASSERT_TRUE(click(audio, QStringLiteral("Continue")));
    EXPECT_EQ(tab(), OnboardingFlow::dictation);
}

TEST_F(OnboardingWindowTest, TheDictationPageShowsTheStoredShortcutAndMovesOnAfterADictation) {
    // Stored before the window opens, so the page finds it when it is built. The caps come out as
    // Ctrl, Shift, K.
    rig->shortcuts->setCombination(
        ShortcutName::toggleRecording,
        KeyCombination{40, KeyCombination::controlMask | KeyCombination::shiftMask});
    open();
    for (int step = 0; step < OnboardingFlow::dictation; ++step) {
        window->view()->flow().nextPage();
    }
    DictationPage* dictation = page<DictationPage>();
    ASSERT_TRUE(dictation);
    EXPECT_EQ(dictation->keyCaps()->labels(),
              (QStringList{QStringLiteral("Ctrl"), QStringLiteral("Shift"), QStringLiteral("K")}));
    // The event is posted without a real recording; the page listens to nothing more than this.
    postNotification(AppEvent::recordingStarted);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return dictation->state().showStop(); }));
    EXPECT_EQ(dictation->titleLabel()->text(), QStringLiteral("Awesome, now say something"));
    EXPECT_EQ(dictation->instructionLabel()->text(),
              QStringLiteral("Press the shortcut again when you're done"));
    // The caps grow only for a moment, so the test polls for a scale above 1 instead of reading it
    // once.
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return dictation->keyCaps()->scale() > 1.0; }, 1s))
        << "a pulse";

    postNotification(AppEvent::recordingComplete);
    // Completion only arms a delayed advance. The page must still be the dictation page at this
    // point, and the move to the tray page follows by itself.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return dictation->isAdvancePending(); }));
    EXPECT_EQ(tab(), OnboardingFlow::dictation) << "a second before moving on";
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return tab() == OnboardingFlow::trayMenu; }, 5s));
}

TEST_F(OnboardingWindowTest, LeavingTheDictationPageDropsItsPendingAdvance) {
    open();
    for (int step = 0; step < OnboardingFlow::dictation; ++step) {
        window->view()->flow().nextPage();
    }
    postNotification(AppEvent::recordingComplete);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return page<DictationPage>()->isAdvancePending(); }));
    // Leaves while the advance is armed. If it outlived the page, it would push the user forward
    // again from the microphone page.
    ASSERT_TRUE(click(page<DictationPage>(), QStringLiteral("Back")));
    EXPECT_EQ(tab(), OnboardingFlow::microphone);
    // Waits 300 ms past the delay, so an advance that was still alive would have shown by now.
    QTest::qWait(DictationPage::advanceDelayMs + 300);
    EXPECT_EQ(tab(), OnboardingFlow::microphone);
}

TEST_F(OnboardingWindowTest, OpeningTheSettingsMovesTheTrayPageOnButNotAnEarlierOne) {
    open();
    for (int step = 0; step < OnboardingFlow::dictation; ++step) {
        window->view()->flow().nextPage();
    }
    // The same event that moves the tray page on must be ignored here, or opening the settings
    // early would skip the dictation page.
    postNotification(AppEvent::settingsPresented);
    TestEnvironment::processEvents();
    EXPECT_EQ(tab(), OnboardingFlow::dictation);
    window->view()->flow().nextPage();
    ASSERT_TRUE(page<AppMenuPage>());
    EXPECT_TRUE(page<AppMenuPage>()->instructionLabel()->text().contains(QStringLiteral("system tray")));
    // This time the settings are opened through the delegate instead of a posted event, so the
    // whole path from the window to the flow is covered.
    rig->delegate->openSettingsWindow();
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return tab() == OnboardingFlow::completion; }));
}

TEST_F(OnboardingWindowTest, WithoutASystemTrayTheTrayPageSaysHowToOpenTheSettings) {
    // Set before open(), because the tray page picks its text by this answer. With no tray to
    // point at, the instruction has to name the settings address instead.
    hasStatusArea = false;
    open();
    for (int step = 0; step < OnboardingFlow::trayMenu; ++step) {
        window->view()->flow().nextPage();
    }
    const QString text = page<AppMenuPage>()->instructionLabel()->text();
    EXPECT_TRUE(text.contains(QStringLiteral("parlavinetto://settings"))) << text.toStdString();
}

TEST_F(OnboardingWindowTest, CompleteStoresTheSettingAndClosesTheWindow) {
    const QString community = QStringLiteral("https://chat.example/invite/parlavinetto");
    // Written before the window opens; the "Discord" button must then open exactly this stored
    // address.
    AboutView::communityAddress.write(community);
    open();
    for (int step = 0; step < OnboardingFlow::completion; ++step) {
        window->view()->flow().nextPage();
    }
    ASSERT_TRUE(click(page<CompletionPage>(), QStringLiteral("Discord")));
    ASSERT_TRUE(click(page<CompletionPage>(), QStringLiteral("Email")));
    // The list is compared in order, one entry for each click, so a link opened twice would fail
    // too.
    EXPECT_EQ(openedLinks, (QList<QUrl>{QUrl(community), QUrl(CompletionPage::contactAddress)}));
    EXPECT_EQ(tab(), OnboardingFlow::completion) << "the links change nothing";
    ASSERT_TRUE(click(page<CompletionPage>(), QStringLiteral("Complete")));
    EXPECT_TRUE(AppSwitches::completedOnboarding.read());
    // Closing and deletion happen after the click has returned, so the test waits for the guarded
    // pointer to become null.
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return !window; })) << "closed and deleted";
}

TEST_F(OnboardingWindowTest, AtItsSmallestEveryPageFitsItsWidthAndScrollsUpAndDown) {
    installRecommendedModel();
    open();
    // expandedTo takes the larger value of each dimension: 400x300 with a hint of 420x200 gives
    // 420x300. The window is thus as small as both limits allow.
    window->resize(window->minimumSize().expandedTo(window->minimumSizeHint()));
    for (int tab = OnboardingFlow::accessibility; tab <= OnboardingFlow::completion; ++tab) {
        TestEnvironment::processEvents();
        auto* scroll = window->findChild<QScrollArea*>();
        ASSERT_TRUE(scroll);
        SCOPED_TRACE(tab);
        // Text that does not wrap would push the view wider than the viewport, and this check
        // would fail on the page concerned.
        EXPECT_LE(window->view()->width(), scroll->viewport()->width())
            << "nothing to the right out of reach";
        const QScrollBar* bar = scroll->verticalScrollBar();
        // A maximum of 0 means that the whole page fits in height; otherwise the bar has to be
        // visible.
        EXPECT_TRUE(bar->maximum() == 0 || bar->isVisible()) << "what is below can be scrolled to";
        // No step after the last page: the flow would stay there, and the loop ends anyway.
        if (tab < OnboardingFlow::completion) {
            window->view()->flow().nextPage();
        }
    }
}

TEST_F(OnboardingWindowTest, ClosingEarlyStoresNothing) {
    open();
    window->view()->flow().nextPage();
    // Closing is not finishing: the window goes away as it does after "Complete", but the setting
    // must stay false.
    window->close();
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return !window; }));
    EXPECT_FALSE(AppSwitches::completedOnboarding.read());
}

} // namespace
