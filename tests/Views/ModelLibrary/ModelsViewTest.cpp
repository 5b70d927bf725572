// The models pane driven offscreen against the real ModelManager and a fixture download server:
// a download's progress and end with the file on disk, a stop that leaves no file, a failure
// with its reason, a delete that asks first, the experimental and deprecated filters, the kind
// switch and title, and the user's own models with their confirmed delete.

#include "Views/ModelLibrary/ModelsView.h"

#include "Core/Alerts.h"
#include "Core/AppFolders.h"
#include "Models/ModelManager.h"
#include "Models/ModelSources.h"
#include "Platform/linux/network/QtHttpClient.h"
#include "Views/Kit/SettingsSelection.h"
#include "Views/Kit/SwitchButton.h"
#include "Views/ModelLibrary/ModelCardElements.h"
#include "Views/ModelLibrary/ModelCards.h"
#include "support/FixtureHttpServer.h"
#include "support/MemorySecretStore.h"
#include "support/ModelFileReplies.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Reply = FixtureHttpServer::Reply;
using namespace std::chrono_literals;

// Each test gets a fresh server, manager and pane. Tests act through the pane's controls or the
// manager and then check the cards, the files on disk and the alerts. The server address, the
// support folder and the alert presenter are shared by the whole process, which is why SetUp and
// TearDown set and reset them.
class ModelsViewTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start());
        ModelSourceKeys::modelFileServerAddress.write(server.baseUrl() + QStringLiteral("/files/"));
        // This comes before the manager is built, so that it starts without model files or
        // settings left in the folder by an earlier test.
        QDir(applicationSupportFolderURL()).removeRecursively();
        setAlertPresenter(alerts);
        manager = std::make_unique<ModelManager>(http, secrets);
        pane = std::make_unique<ModelsView>(*manager, selection, http.get());
        pane->resize(700, 900);
        pane->show();
        TestEnvironment::processEvents();
    }

    void TearDown() override {
        // The pane was built on a reference to the manager, so it has to go first. The presenter
        // is taken away after both.
        pane.reset();
        manager.reset();
        setAlertPresenter(nullptr);
        ModelSourceKeys::modelFileServerAddress.write(ModelSourceKeys::modelFileServerAddress.defaultValue());
    }

    // An experimental model that the maker's file server alone serves.
    static const Model& served() { return Model::mediumDistil(); }
    QByteArray servedTarget() const { return "/files/" + served().fileName().toUtf8(); }

    // Finds a card by its type and by the model id in its object name. A replaced card can still
    // be a child of the pane, so hidden ones are skipped; otherwise a test could click a card that
    // is no longer in use. The result is null when no such card shows.
    template <typename Card> Card* card(const QString& id) const {
        // The layout shows new cards from the event loop; replaced ones are hidden at once.
        QApplication::processEvents();
        for (Card* candidate : pane->findChildren<Card*>()) {
            if (candidate->objectName() == id && candidate->isVisible()) {
                return candidate;
            }
        }
        return nullptr;
    }

    // The served model is experimental, so it has no card until the switch is on.
    ModelCard* servedCard() {
        pane->setShowExperimentalModels(true);
        return card<ModelCard>(served().id);
    }

    // The card of the model once its file is on disk and the card shows its delete control.
    ModelCard* cardOnDisk(const Model& model) {
        QFile file(model.localURL());
        if (!file.open(QIODevice::WriteOnly)) {
            return nullptr;
        }
        file.write("model");
        file.close();
        // The file was written without the manager's part, so it has to look at the disk again
        // before the card can change.
        manager->refreshDownloadedModels();
        pane->setShowExperimentalModels(true);
        ModelCard* found = card<ModelCard>(model.id);
        const bool shown = found && TestEnvironment::waitUntil([&] {
                               return found->control()->symbol() == QStringLiteral("minus.circle");
                           });
        return shown ? found : nullptr;
    }

    // The tests call this right after a click, which works because the alert doesn't block: the
    // click returns while the box is still on screen. A box that ran its own event loop would hold
    // up the test.
    static QMessageBox* openAlert() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                return box;
            }
        }
        return nullptr;
    }

    // The button text has to match exactly. FAIL ends just this function, so the calling test goes
    // on and the alert stays open.
    static void press(QMessageBox* alert, const QString& text) {
        for (QAbstractButton* button : alert->buttons()) {
            if (button->text() == text) {
                button->click();
                return;
            }
        }
        FAIL() << "no button " << text.toStdString();
    }

    FixtureHttpServer server;
    // The manager and the pane are given the same client.
    std::shared_ptr<QtHttpClient> http = std::make_shared<QtHttpClient>();
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    std::shared_ptr<RecordingAlertPresenter> alerts = std::make_shared<RecordingAlertPresenter>();
    SettingsSelection selection;
    std::unique_ptr<ModelManager> manager;
    std::unique_ptr<ModelsView> pane;
};

TEST_F(ModelsViewTest, ADownloadShowsItsProgressAndEndsDownloadedWithTheFileOnDisk) {
    server.setReply("GET", servedTarget(), modelFileReply(served()));
    ModelCard* modelCard = servedCard();
    ASSERT_NE(modelCard, nullptr);
    EXPECT_EQ(modelCard->control()->symbol(), QStringLiteral("arrow.down.circle.fill"));
    EXPECT_FALSE(modelCard->control()->ring()->progress() > 0);

    // The ring's value is noted at every state change of the manager, to show that the card drew
    // steps on the way and didn't jump from empty to done. The card is the context object, so the
    // connection ends with it.
    std::vector<double> ring;
    QObject::connect(manager.get(), &ModelManager::downloadStateChanged, modelCard,
                     [&] { ring.push_back(modelCard->control()->ring()->progress()); });
    QTest::mouseClick(modelCard->control(), Qt::LeftButton);
    // Checked straight after the click without a wait: the control has to offer the stop at once
    // and not with the first data.
    EXPECT_EQ(modelCard->control()->symbol(), QStringLiteral("stop.circle"));
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [&] { return modelCard->control()->symbol() == QStringLiteral("minus.circle"); }, 20s));
    EXPECT_TRUE(QFile::exists(served().localURL()));
    EXPECT_EQ(QFileInfo(served().localURL()).size(), modelFileBody(served()).size());
    // The bounds are strict, so samples of exactly 0.01 or 1.0 don't count as progress on the way.
    EXPECT_TRUE(std::any_of(ring.begin(), ring.end(), [](double p) { return p > 0.01 && p < 1.0; }));
    EXPECT_FALSE(modelCard->failureLabel()->isVisible());
}

TEST_F(ModelsViewTest, AStopLeavesNoFile) {
    Reply held = modelFileReply(served());
    // The server sends 65536 bytes and then holds the rest, so the download can't finish before
    // the test clicks stop.
    held.holdAfterBytes = 64 * 1024;
    server.setReply("GET", servedTarget(), held);
    ModelCard* modelCard = servedCard();
    ASSERT_NE(modelCard, nullptr);
    QTest::mouseClick(modelCard->control(), Qt::LeftButton);
    // Waiting for more than 0.01 makes sure that the stop meets a download that has really moved.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return manager->downloadProgress(served()) > 0.01; }, 10s));
    EXPECT_EQ(modelCard->control()->symbol(), QStringLiteral("stop.circle"));
    QTest::mouseClick(modelCard->control(), Qt::LeftButton);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !manager->hasDownloadTask(served().id); }, 10s));
    // The held reply is let go only after the task has ended. Anything that still arrives must not
    // bring back a progress, a failure or a file.
    server.release();
    TestEnvironment::processEvents();
    EXPECT_EQ(modelCard->control()->symbol(), QStringLiteral("arrow.down.circle.fill"));
    EXPECT_FALSE(modelCard->failureLabel()->isVisible());
    // The whole folder is counted, hidden files included, so a partial file under another name is
    // found as well.
    EXPECT_EQ(QDir(applicationSupportFolderURL()).entryList(QDir::Files | QDir::Hidden).size(), 0);
}

TEST_F(ModelsViewTest, AFailureShowsItsReasonAndOffersTheDownloadAgain) {
    server.setReply("GET", servedTarget(), Reply::text(503, "busy"));
    ModelCard* modelCard = servedCard();
    ASSERT_NE(modelCard, nullptr);
    QTest::mouseClick(modelCard->control(), Qt::LeftButton);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return modelCard->failureLabel()->isVisible(); }, 10s));
    EXPECT_TRUE(modelCard->failureLabel()->text().contains(QStringLiteral("503")));
    // The reason can show before the task has ended, so the test waits for the end before it
    // checks the symbol and starts the next download.
    TestEnvironment::waitUntil([&] { return !manager->hasDownloadTask(served().id); }, 5s);
    TestEnvironment::processEvents();
    EXPECT_EQ(modelCard->control()->symbol(), QStringLiteral("arrow.down.circle.fill"));
    EXPECT_FALSE(QFile::exists(served().localURL()));

    server.setReply("GET", servedTarget(), modelFileReply(served()));
    QTest::mouseClick(modelCard->control(), Qt::LeftButton);
    // The old reason has to vanish with the click itself, not when the new download ends.
    EXPECT_FALSE(modelCard->failureLabel()->isVisible());
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return QFile::exists(served().localURL()); }, 20s));
}

// The click on the delete control does no more than open the alert. The first round cancels and
// the file must remain; the second confirms and the file must be gone.
TEST_F(ModelsViewTest, ADeleteAsksFirstAndRemovesTheFile) {
    ModelCard* modelCard = cardOnDisk(served());
    ASSERT_NE(modelCard, nullptr);

    QTest::mouseClick(modelCard->control(), Qt::LeftButton);
    QMessageBox* alert = openAlert();
    ASSERT_NE(alert, nullptr);
    // The alert adds the card's language badge in brackets, "Pro (Lite)", where the download
    // window calls the same model just "Pro".
    EXPECT_EQ(alert->text(), QStringLiteral("This will permanently delete the Pro (Lite) model file"));
    press(alert, QStringLiteral("Cancel"));
    TestEnvironment::processEvents();
    EXPECT_TRUE(QFile::exists(served().localURL()));

    QTest::mouseClick(modelCard->control(), Qt::LeftButton);
    alert = openAlert();
    ASSERT_NE(alert, nullptr);
    press(alert, QStringLiteral("Delete"));
    TestEnvironment::processEvents();
    EXPECT_FALSE(QFile::exists(served().localURL()));
    // The same card is read after the delete: it stays in the list and changes back to the
    // download symbol.
    EXPECT_EQ(modelCard->control()->symbol(), QStringLiteral("arrow.down.circle.fill"));
}

// Models that share a name are told apart in the alert as on their cards.
TEST_F(ModelsViewTest, TheDeleteAlertNamesTheModelAsItsCardDoes) {
    // Both models are called "Fast", and the badge of the English one is the only thing that tells
    // them apart.
    const struct {
        const Model& model;
        const char* named;
    } cases[] = {{Model::tiny(), "Fast"}, {Model::tinyEn(), "Fast (English)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model.id.toStdString());
        ModelCard* modelCard = cardOnDisk(c.model);
        ASSERT_NE(modelCard, nullptr);
        QTest::mouseClick(modelCard->control(), Qt::LeftButton);
        QMessageBox* alert = openAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(
            alert->text(),
            QStringLiteral("This will permanently delete the %1 model file").arg(QString::fromUtf8(c.named)));
        // The alert has to be closed before the next model's turn, or openAlert could find this
        // box again.
        press(alert, QStringLiteral("Cancel"));
        TestEnvironment::processEvents();
    }
}

// A name longer than its card has room for ends in "…" and the card's controls stay in the pane.
TEST_F(ModelsViewTest, ALongNameEndsInAnEllipsisAndTheDeleteStaysInReach) {
    const QString name = QStringLiteral("Team model for the quarterly reports of the finance departmen");
    ASSERT_TRUE(manager->saveModelConfiguration({QStringLiteral("BBBBBBBB-1111-1111-1111-111111111111"), name,
                                                 QStringLiteral("openai"), QStringLiteral("gpt-4o"),
                                                 QStringLiteral("sk-team")}));
    // The user's model is a language model, so its card shows only after the switch away from the
    // voice models.
    selection.setShowVoiceModels(false);
    pane->resize(480, 700);
    TestEnvironment::processEvents();
    CustomModelCard* custom = card<CustomModelCard>(QStringLiteral("BBBBBBBB-1111-1111-1111-111111111111"));
    ASSERT_NE(custom, nullptr);
    auto* shown = custom->findChild<QLabel*>(QStringLiteral("modelName"));
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->text().endsWith(u'…')) << shown->text().toStdString();
    // The ending alone would not prove a fit. The shortened text is measured in the label's own
    // font and must not be wider than the room inside the label, while the tooltip keeps the full
    // name.
    EXPECT_LE(shown->fontMetrics().horizontalAdvance(shown->text()), shown->contentsRect().width());
    EXPECT_EQ(shown->toolTip(), name);
    // The control's position is relative to its parent, so it is mapped to the pane before the
    // edges are compared.
    const QRect control(custom->deleteControl()->mapTo(pane.get(), QPoint(0, 0)),
                        custom->deleteControl()->size());
    EXPECT_LE(control.right(), pane->width()) << "the delete control is inside the pane";
}

// One row of the table: the switch and the disk state going in, then whether the experimental and
// the deprecated model are expected in the list.
struct FilterCase {
    bool showExperimental;
    bool deprecatedOnDisk;
    bool experimentalListed;
    bool deprecatedListed;
};

// The fixture already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class ModelsViewFilters : public ModelsViewTest, public testing::WithParamInterface<FilterCase> {};

TEST_P(ModelsViewFilters, ExperimentalAndDeprecatedModels) {
    const FilterCase& c = GetParam();
    // Experimental too: hidden while the switch is off, even with its files on disk.
    const Model& deprecated = Model::axLargeV2Turbo();
    // The table holds just for a model with both flags, so a change in the catalogue stops the
    // test here instead of giving misleading results below.
    ASSERT_TRUE(deprecated.deprecated && deprecated.experimental);
    if (c.deprecatedOnDisk) {
        // This model's local path is a folder and not a single file, so creating the folder is
        // enough for it to count as downloaded.
        ASSERT_TRUE(QDir().mkpath(deprecated.localURL()));
        manager->refreshDownloadedModels();
        TestEnvironment::waitUntil([&] { return manager->isDownloaded(deprecated); });
    }
    // The switch starts off. Rows without experimental models click it twice, so they also check
    // that turning it off takes the models out again.
    QTest::mouseClick(pane->experimentalSwitch(), Qt::LeftButton);
    if (!c.showExperimental) {
        QTest::mouseClick(pane->experimentalSwitch(), Qt::LeftButton);
    }
    TestEnvironment::processEvents();
    const QStringList listed = pane->listedModelIDs();
    EXPECT_EQ(listed.contains(Model::mediumDistil().id), c.experimentalListed);
    EXPECT_EQ(listed.contains(deprecated.id), c.deprecatedListed);
    EXPECT_TRUE(listed.contains(Model::small().id));
    // Once deleted, the model must leave the list although the switch is still on, because a
    // deprecated model is listed only while it is downloaded.
    if (c.deprecatedListed) {
        manager->deleteModel(deprecated);
        TestEnvironment::processEvents();
        EXPECT_FALSE(pane->listedModelIDs().contains(deprecated.id));
    }
    // This also clears the row where the model is on disk but not listed and so wasn't deleted
    // above.
    QDir(deprecated.localURL()).removeRecursively();
}

// The second row is the telling one: the deprecated model is on disk, yet it stays hidden because
// it is experimental too and the switch is off.
INSTANTIATE_TEST_SUITE_P(Table, ModelsViewFilters,
                         testing::Values(FilterCase{false, false, false, false},
                                         FilterCase{false, true, false, false},
                                         FilterCase{true, false, true, false},
                                         FilterCase{true, true, true, true}));

// The selection and the pane are tied in both directions: a click on the segment changes the
// selection, and a change of the selection changes the title without a click.
TEST_F(ModelsViewTest, TheKindSwitchSetsTitleAndListsAndKeepsTheToggle) {
    EXPECT_EQ(pane->windowTitle(), QStringLiteral("Voice models"));
    EXPECT_TRUE(pane->listedModelIDs().contains(Model::small().id));
    EXPECT_NE(card<CloudModelCard>(Model::pvDeepgramNova2().id), nullptr);
    pane->setShowExperimentalModels(true);
    QTest::mouseClick(pane->languageSegment(), Qt::LeftButton);
    EXPECT_FALSE(selection.showVoiceModels());
    EXPECT_EQ(pane->windowTitle(), QStringLiteral("Language models"));
    EXPECT_TRUE(pane->listedModelIDs().contains(Model::pvClaude35Sonnet().id));
    EXPECT_FALSE(pane->listedModelIDs().contains(Model::small().id));
    // The toggle was turned on among the voice models and has to survive the change of kind.
    EXPECT_TRUE(pane->showExperimentalModels());
    selection.setShowVoiceModels(true);
    EXPECT_EQ(pane->windowTitle(), QStringLiteral("Voice models"));
}

TEST_F(ModelsViewTest, AUserAddedModelIsListedFirstAndItsDeleteAsks) {
    // The name holds markup on purpose, to check that the card and the alert treat it as plain
    // text.
    ASSERT_TRUE(manager->saveModelConfiguration({QStringLiteral("AAAAAAAA-1111-1111-1111-111111111111"),
                                                 QStringLiteral("Team <i>GPT</i>"), QStringLiteral("openai"),
                                                 QStringLiteral("gpt-4o"), QStringLiteral("sk-team")}));
    selection.setShowVoiceModels(false);
    ASSERT_FALSE(pane->listedModelIDs().isEmpty());
    EXPECT_EQ(pane->listedModelIDs().first(), QStringLiteral("AAAAAAAA-1111-1111-1111-111111111111"));
    CustomModelCard* custom = card<CustomModelCard>(QStringLiteral("AAAAAAAA-1111-1111-1111-111111111111"));
    ASSERT_NE(custom, nullptr);
    auto* name = custom->findChild<QLabel*>(QStringLiteral("modelName"));
    ASSERT_NE(name, nullptr);
    // With Qt's automatic text format the label would take the tags for rich text and show "GPT"
    // in italics.
    EXPECT_EQ(name->textFormat(), Qt::PlainText);

    QTest::mouseClick(custom->deleteControl(), Qt::LeftButton);
    QMessageBox* alert = openAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(),
              QStringLiteral("This will permanently delete the Team <i>GPT</i> (OpenAI) model file"));
    press(alert, QStringLiteral("Delete"));
    TestEnvironment::processEvents();
    // Handling events doesn't by itself run deletions queued with deleteLater, so they are run
    // here. The card pointer must not be used after this.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(manager->customLanguageModels().empty());
    EXPECT_FALSE(pane->listedModelIDs().contains(QStringLiteral("AAAAAAAA-1111-1111-1111-111111111111")));
    // Deleting the model has to clear its stored key too, not just its entry in the list.
    EXPECT_TRUE(secrets->secrets().empty());
}

} // namespace
