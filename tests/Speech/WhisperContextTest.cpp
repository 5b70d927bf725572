/*
 * Runs a real whisper.cpp context on a small generated model and checks what can be relied on
 * whatever the model recognises: matching texts, ordered progress, queued calls, and errors that
 * are reported and logged. Calls on the context return futures, and the tests wait on them with
 * get() before they look at the results. A transcript is read in a separate call after the run,
 * once by segments and once by words. Some tests build the context with a function of their own in
 * place of whisper_full, to force a failure or to look at the parameters.
 */
#include "Speech/WhisperContext.h"

#include "Core/AppEvents.h"
#include "support/LogCapture.h"
#include "support/RecordingSystemLog.h"
#include "support/SpeechSamples.h"
#include "support/TestEnvironment.h"
#include "support/WhisperModelFixture.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <mutex>
#include <whisper.h>

namespace {

// Google Test allows its ASSERT macros only in functions returning void, so a failure is noted
// with EXPECT and comes back as a null pointer, which the caller has to check.
std::shared_ptr<WhisperContext> load(const QString& path) {
    auto loaded = WhisperContext::loadContext(path).get();
    EXPECT_TRUE(loaded.ok()) << path.toStdString();
    return loaded.ok() ? loaded.value() : nullptr;
}

// Short speech: whisper.cpp decodes a whole 30 s window whatever the length, so every second
// of audio less saves windows, not work per window.
const std::vector<float>& sentence() {
    // The static local is built on first use and then shared, so the speech is synthesised once
    // for the whole test program.
    static const std::vector<float> samples =
        SpeechSamples::padded(SpeechSamples::spoken(QStringLiteral("The quick brown fox.")), 0.3, 0.3);
    return samples;
}

const std::vector<float>& shortPhrase() {
    static const std::vector<float> samples = SpeechSamples::spoken(QStringLiteral("Hello world."));
    return samples;
}

class WhisperContextTest : public testing::Test {
protected:
    void SetUp() override {
        modelPath = WhisperModelFixture::writeDefault();
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on a
        // model file and on speech that is not empty.
        ASSERT_FALSE(modelPath.isEmpty());
        ASSERT_FALSE(sentence().empty()) << "espeak-ng and sox are needed";
    }
    QString modelPath;
};

} // namespace

TEST_F(WhisperContextTest, LoadsAGeneratedModelAndTranscribesSpeechWithConsistentResults) {
    auto context = load(modelPath);
    ASSERT_TRUE(context);

    // The mutex and the list are declared before the observation, so they outlive it. The lock is
    // there because reports may arrive on a thread other than the one that reads the list.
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
        // Only order within a segment is checked: a generated model may well give segments of no
        // length, so start and end may be equal.
        EXPECT_LE(segment.start, segment.end);
        // Both are optional values and must stay unset here.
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

TEST_F(WhisperContextTest, RunsWithEachLanguageAndWithTranslation) {
    auto context = load(modelPath);
    ASSERT_TRUE(context);
    struct Case {
        QString language;
        bool translate;
    };
    // One case names a language and asks for translation; the other leaves the language to
    // whisper.cpp to detect.
    for (const Case& c : {Case{"de", true}, Case{"auto", false}}) {
        SCOPED_TRACE(c.language.toStdString() + (c.translate ? " translate" : ""));
        EXPECT_TRUE(context->transcribe(shortPhrase(), {}, c.language, c.translate, true).get().ok());
        const Transcript transcript = context->readTranscript(true).get();
        QString joined;
        for (const auto& word : transcript.segments)
            joined += word.text;
        EXPECT_EQ(joined, transcript.text);
    }
}

TEST_F(WhisperContextTest, CallsRunInTheOrderTheyWereMade) {
    auto context = load(modelPath);
    ASSERT_TRUE(context);
    // Leaves results behind on purpose, so that the empty transcript further down can only come
    // from the second run.
    ASSERT_TRUE(context->transcribe(sentence(), {}).get().ok());
    const Transcript spoken = context->readTranscript(false).get();
    ASSERT_FALSE(spoken.segments.empty());

    // The read is queued behind the run, so it sees the run's (empty) results.
    auto run = context->transcribe({}, {});
    // Neither future has been waited on at this point, so nothing but the context's own order puts
    // the read after the run.
    auto read = context->readTranscript(false);
    EXPECT_TRUE(run.get().ok());
    EXPECT_EQ(read.get(), Transcript{});
}

TEST_F(WhisperContextTest, AFailedRunReportsAnErrorAndLeavesNoResults) {
    auto systemLog = std::make_shared<RecordingSystemLog>();
    // The logger is shared by the whole process, so the recording log is taken out again at the
    // end of the test.
    Logging::shared().setSystemLog(systemLog);
    auto loaded = WhisperContext::loadContextNow(modelPath);
    ASSERT_TRUE(loaded.ok());
    // The runner below holds a reference to this flag. It is changed only between runs, after the
    // previous future has delivered, so no run sees it change halfway.
    bool failNext = false;
    // Runs whisper.cpp for real, then fails as whisper.cpp does when it cannot encode.
    auto context = std::make_shared<WhisperContext>(
        whisper_init_from_file_with_params(modelPath.toUtf8().constData(), whisper_context_default_params()),
        [&failNext](whisper_context* ctx, const whisper_full_params& params, const float* samples,
                    int count) { return failNext ? -6 : whisper_full(ctx, params, samples, count); });
    // The first run must succeed and leave segments; otherwise the empty transcripts after the
    // failure would prove nothing.
    ASSERT_TRUE(context->transcribe(sentence(), {}).get().ok());
    ASSERT_FALSE(context->readTranscript(false).get().segments.empty());

    failNext = true;
    const auto result = context->transcribe(sentence(), {}).get();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), WhisperError::transcriptionFailed);
    // The segments of the earlier run must be gone too: a failed run does not leave old text to be
    // taken for its own.
    EXPECT_EQ(context->readTranscript(false).get(), Transcript{});
    EXPECT_EQ(context->readTranscript(true).get(), Transcript{});
    bool logged = false;
    for (const auto& [type, message] : systemLog->entries())
        logged =
            logged || (type == SystemLogType::error && message == QStringLiteral("Failed to run the model"));
    EXPECT_TRUE(logged);
    Logging::shared().setSystemLog(nullptr);
}

// The generated model's steps are far too small to share out: its runs take one thread, whatever
// the machine offers.
TEST_F(WhisperContextTest, ATinyModelTranscribesOnOneThread) {
    // Written by the runner during the run and read after get() has returned, by which time the
    // run is over.
    int threads = 0;
    // The runner notes the thread count it was handed and then calls the real whisper_full. The
    // last argument gives the context the size of the model file, which it cannot learn from a
    // ready-made whisper_context.
    auto context = std::make_shared<WhisperContext>(
        whisper_init_from_file_with_params(modelPath.toUtf8().constData(), whisper_context_default_params()),
        [&threads](whisper_context* ctx, const whisper_full_params& params, const float* samples, int count) {
            threads = params.n_threads;
            return whisper_full(ctx, params, samples, count);
        },
        QFileInfo(modelPath).size());
    ASSERT_TRUE(context->transcribe(sentence(), {}).get().ok());
    EXPECT_EQ(threads, 1);
}

TEST_F(WhisperContextTest, UnloadableFilesFailWithTheirPathLogged) {
    const QString folder = TestEnvironment::home();
    const QString notAModel = folder + QStringLiteral("/not-a-model.bin");
    const QString badHeader = folder + QStringLiteral("/bad-header.bin");
    {
        // The inner block closes both files at its end, which writes out buffered data before the
        // loader opens them.
        QFile file(notAModel);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("this is not a whisper model, only some text");
        // The right magic and sizes, then a weight type whisper.cpp does not know.
        QFile header(badHeader);
        ASSERT_TRUE(header.open(QIODevice::WriteOnly));
        // Each value is written as the four bytes it has in memory, in the byte order of the
        // machine.
        for (int32_t value : {0x67676d6c, 51865, 1500, 16, 2, 1, 448, 16, 2, 1, 80, 999})
            header.write(reinterpret_cast<const char*>(&value), sizeof value);
    }
    for (const QString& path : {folder + QStringLiteral("/missing.bin"), notAModel, badHeader}) {
        SCOPED_TRACE(path.toStdString());
        // A new capture for each path keeps the message of one file from satisfying the check for
        // the next.
        LogCapture log;
        const auto loaded = WhisperContext::loadContext(path).get();
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error(), WhisperError::couldNotInitializeContext);
        EXPECT_TRUE(log.contains("Couldn't load model at " + path));
    }
}

TEST_F(WhisperContextTest, WhisperDiagnosticsGoToTheLog) {
    LogCapture log;
    // Loading alone has to produce the diagnostics; no transcription is run here.
    ASSERT_TRUE(load(modelPath));
    EXPECT_TRUE(log.lines().filter(QStringLiteral("whisper.cpp:")).size() > 0);
}
