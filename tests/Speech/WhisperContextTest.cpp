#include "Speech/WhisperContext.h"

#include "Core/AppEvents.h"
#include "support/LogCapture.h"
#include "support/RecordingSystemLog.h"
#include "support/SpeechSamples.h"
#include "support/TestEnvironment.h"
#include "support/WhisperModelFixture.h"

#include <QFile>
#include <gtest/gtest.h>
#include <mutex>
#include <whisper.h>

namespace {

std::shared_ptr<WhisperContext> load(const QString& path) {
    auto loaded = WhisperContext::loadContext(path).get();
    EXPECT_TRUE(loaded.ok()) << path.toStdString();
    return loaded.ok() ? loaded.value() : nullptr;
}

const std::vector<float>& sentence() {
    static const std::vector<float> samples = SpeechSamples::padded(
        SpeechSamples::spoken(QStringLiteral("The quick brown fox jumps over the lazy dog.")), 0.5, 0.5);
    return samples;
}

class WhisperContextTest : public testing::Test {
protected:
    void SetUp() override {
        modelPath = WhisperModelFixture::writeDefault();
        ASSERT_FALSE(modelPath.isEmpty());
        ASSERT_FALSE(sentence().empty()) << "espeak-ng and sox are needed";
    }
    QString modelPath;
};

} // namespace

TEST_F(WhisperContextTest, LoadsAGeneratedModelAndTranscribesSpeechWithConsistentResults) {
    auto context = load(modelPath);
    ASSERT_TRUE(context);

    std::mutex mutex;
    std::vector<qint32> progress;
    auto observation =
        observeNotificationScoped(AppEvent::activeTranscribeProgressUpdate, [&](const QVariant& object) {
            std::lock_guard lock(mutex);
            progress.push_back(object.value<qint32>());
        });

    ASSERT_TRUE(
        context->transcribe(sentence(), QStringLiteral("Hello world"), QStringLiteral("en")).get().ok());
    const Transcript segments = context->readTranscript(false).get();
    const Transcript words = context->readTranscript(true).get();

    ASSERT_FALSE(segments.segments.empty());
    QString joined;
    for (const auto& segment : segments.segments) {
        EXPECT_FALSE(segment.text.startsWith(u' ') || segment.text.endsWith(u' '))
            << segment.text.toStdString();
        EXPECT_LE(segment.start, segment.end);
        EXPECT_FALSE(segment.confidence || segment.speaker);
    }
    // Word texts keep their spaces, so words and segments spell the same whole text.
    for (const auto& word : words.segments)
        joined += word.text;
    EXPECT_EQ(joined, words.text);
    EXPECT_EQ(words.text, segments.text);
    // Reading again changes nothing.
    EXPECT_EQ(context->readTranscript(false).get(), segments);

    std::lock_guard lock(mutex);
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_GE(progress.front(), 0);
    EXPECT_LE(progress.back(), 100);
}

TEST_F(WhisperContextTest, SameModelAndAudioGiveTheSameTranscript) {
    auto first = load(modelPath);
    auto second = load(modelPath);
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(first->transcribe(sentence(), {}).get().ok());
    ASSERT_TRUE(second->transcribe(sentence(), {}).get().ok());
    EXPECT_EQ(first->readTranscript(false).get(), second->readTranscript(false).get());
}

TEST_F(WhisperContextTest, RunsWithEachLanguageAndWithTranslation) {
    auto context = load(modelPath);
    ASSERT_TRUE(context);
    struct Case {
        QString language;
        bool translate;
    };
    for (const Case& c : {Case{"en", false}, Case{"de", false}, Case{"de", true}, Case{"auto", false}}) {
        SCOPED_TRACE(c.language.toStdString() + (c.translate ? " translate" : ""));
        EXPECT_TRUE(context->transcribe(sentence(), {}, c.language, c.translate, true).get().ok());
        const Transcript transcript = context->readTranscript(true).get();
        QString joined;
        for (const auto& word : transcript.segments)
            joined += word.text;
        EXPECT_EQ(joined, transcript.text);
    }

    WhisperModelShape english;
    english.multilingual = false;
    auto englishOnly = load(WhisperModelFixture::writeDefault(english));
    ASSERT_TRUE(englishOnly);
    EXPECT_TRUE(englishOnly->transcribe(sentence(), {}, QStringLiteral("de"), true).get().ok());
}

TEST_F(WhisperContextTest, CallsRunInTheOrderTheyWereMade) {
    auto context = load(modelPath);
    ASSERT_TRUE(context);
    ASSERT_TRUE(context->transcribe(sentence(), {}).get().ok());
    const Transcript spoken = context->readTranscript(false).get();
    ASSERT_FALSE(spoken.segments.empty());

    // The read is queued behind the run, so it sees the run's (empty) results.
    auto run = context->transcribe({}, {});
    auto read = context->readTranscript(false);
    EXPECT_TRUE(run.get().ok());
    EXPECT_EQ(read.get(), Transcript{});
}

TEST_F(WhisperContextTest, AFailedRunReportsAnErrorAndLeavesNoResults) {
    auto systemLog = std::make_shared<RecordingSystemLog>();
    Logging::shared().setSystemLog(systemLog);
    auto loaded = WhisperContext::loadContextNow(modelPath);
    ASSERT_TRUE(loaded.ok());
    bool failNext = false;
    // Runs whisper.cpp for real, then fails the way a run that broke halfway does.
    auto context = std::make_shared<WhisperContext>(
        whisper_init_from_file_with_params(modelPath.toUtf8().constData(), whisper_context_default_params()),
        [&failNext](whisper_context* ctx, const whisper_full_params& params, const float* samples,
                    int count) {
            const int status = whisper_full(ctx, params, samples, count);
            return failNext ? -6 : status;
        });
    ASSERT_TRUE(context->transcribe(sentence(), {}).get().ok());
    ASSERT_FALSE(context->readTranscript(false).get().segments.empty());

    failNext = true;
    const auto result = context->transcribe(sentence(), {}).get();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), WhisperError::transcriptionFailed);
    EXPECT_EQ(context->readTranscript(false).get(), Transcript{});
    EXPECT_EQ(context->readTranscript(true).get(), Transcript{});
    bool logged = false;
    for (const auto& [type, message] : systemLog->entries())
        logged =
            logged || (type == SystemLogType::error && message == QStringLiteral("Failed to run the model"));
    EXPECT_TRUE(logged);
    Logging::shared().setSystemLog(nullptr);
}

TEST_F(WhisperContextTest, UnloadableFilesFailWithTheirPathLogged) {
    const QString folder = TestEnvironment::home();
    const QString notAModel = folder + QStringLiteral("/not-a-model.bin");
    const QString truncated = folder + QStringLiteral("/truncated.bin");
    {
        QFile file(notAModel);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("this is not a whisper model, only some text");
        QFile model(modelPath);
        ASSERT_TRUE(model.open(QIODevice::ReadOnly));
        QFile cut(truncated);
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
        cut.write(model.read(model.size() / 2));
    }
    for (const QString& path : {folder + QStringLiteral("/missing.bin"), notAModel, truncated}) {
        SCOPED_TRACE(path.toStdString());
        LogCapture log;
        const auto loaded = WhisperContext::loadContext(path).get();
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error(), WhisperError::couldNotInitializeContext);
        EXPECT_TRUE(log.contains("Couldn't load model at " + path));
    }
}

TEST_F(WhisperContextTest, WhisperDiagnosticsGoToTheLog) {
    LogCapture log;
    ASSERT_TRUE(load(modelPath));
    EXPECT_TRUE(log.lines().filter(QStringLiteral("whisper.cpp:")).size() > 0);
}
