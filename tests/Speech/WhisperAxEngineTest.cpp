/*
 * Runs the speech engine against folders on disk and checks the energy arithmetic on small
 * hand-made buffers. The folders are a missing one, one whose model file is plain text and one
 * with a generated model. Settings come from configFor and writable folders from modelFolder, and
 * each test puts its own file there before the engine loads it. The transcribing test depends on
 * its order: later decodes reuse the samples and options of the first, and the text of the first
 * is the yardstick for the last.
 */
#include "Speech/ax/WhisperAxEngine.h"

#include "Speech/ax/AxEnergy.h"
#include "Speech/ax/AxWordOps.h"
#include "support/SpeechSamples.h"
#include "support/TestEnvironment.h"
#include "support/WhisperModelFixture.h"

#include <QDir>
#include <QFile>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// The folder may exist already: mkpath also succeeds then, so a second call with the same name
// just returns the path.
QString modelFolder(const QString& name) {
    const QString folder = QDir::homePath() + QStringLiteral("/ax/") + name;
    QDir().mkpath(folder);
    return folder;
}

// The variant has to fit the file name: the tests write ggml-tiny.bin for the variant "tiny".
AxEngineSettings configFor(const QString& folder) {
    AxEngineSettings config;
    config.modelVariant = QStringLiteral("tiny");
    config.modelFolder = folder;
    config.verboseLogging = false;
    return config;
}

TEST(WhisperAxEngine, LoadFailsForAMissingOrBrokenModelFolder) {
    const auto missing = WhisperAxEngine::create(configFor(QStringLiteral("/nonexistent/folder")));
    ASSERT_TRUE(missing) << "creating does not look at the folder";
    EXPECT_FALSE(missing.value()->prewarmModels());

    const QString broken = modelFolder(QStringLiteral("broken"));
    QFile file(broken + QStringLiteral("/ggml-tiny.bin"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a model");
    file.close();
    auto config = configFor(broken);
    // With load set, create loads the model itself, so the broken file already fails there.
    // Without it, as for the missing folder above, creation succeeds and the first failure comes
    // from prewarmModels.
    config.load = true;
    const auto engine = WhisperAxEngine::create(config);
    ASSERT_FALSE(engine);
    EXPECT_FALSE(engine.error().isEmpty());
}

TEST(WhisperAxEngine, TranscribesWithProgressAndStopsWhenTheProgressSaysSo) {
    const QString folder = modelFolder(QStringLiteral("fixture"));
    ASSERT_TRUE(WhisperModelFixture::write(folder + QStringLiteral("/ggml-tiny.bin")));
    auto config = configFor(folder);
    config.prewarm = true;
    auto created = WhisperAxEngine::create(config);
    ASSERT_TRUE(created) << created.error().toStdString();
    auto engine = created.value();
    ASSERT_TRUE(engine->loadModels());
    EXPECT_TRUE(engine->isLoaded());

    std::vector<float> samples = SpeechSamples::spoken(QStringLiteral("hello there"));
    // Without synthesised speech a tone stands in. That is enough here, because no check names the
    // words that should be recognised.
    if (samples.empty()) {
        samples = SpeechSamples::tone(2.0, 440);
    }
    AxDecodingOptions options;
    options.language = QStringLiteral("en");
    options.wordTimestamps = true;
    int reports = 0;
    const auto result = engine->transcribe(samples, options, [&](const AxProgress&) {
        ++reports;
        // An empty optional gives no answer, so the decode goes on; only the explicit false
        // further down asks it to stop.
        return std::optional<bool>();
    });
    ASSERT_TRUE(result) << result.error().description.toStdString();
    ASSERT_TRUE(result.value().has_value());
    EXPECT_GT(reports, 0);
    for (const AxSegment& segment : result.value()->segments) {
        ASSERT_TRUE(segment.words.has_value());
        EXPECT_EQ(AxWordOps::joinedWords(*segment.words), segment.text) << "words cover the segment's text";
    }

    int stoppedAfter = 0;
    const auto stopped = engine->transcribe(samples, options, [&](const AxProgress&) {
        ++stoppedAfter;
        return std::optional<bool>(false);
    });
    EXPECT_TRUE(stopped) << "an early stop is no failure";
    EXPECT_EQ(stoppedAfter, 1) << "no report after the answer to stop";

    const auto plain = engine->transcribe(samples, options);
    ASSERT_TRUE(plain);
    ASSERT_TRUE(plain.value().has_value());
    EXPECT_EQ(plain.value()->text, result.value()->text) << "the same decode without progress";

    engine->unloadModels();
    EXPECT_FALSE(engine->isLoaded());
    EXPECT_FALSE(engine->transcribe(samples, options));
}

TEST(AxEnergy, RelativeEnergyIsDecibelsAboveTheQuietestRecentBuffer) {
    const std::vector<float> quiet(160, 0.001f);
    const std::vector<float> loud(160, 0.1f);
    EXPECT_FLOAT_EQ(AxEnergy::calculateEnergy(loud).avg, 0.1f);
    // The steps are 20 * log10(0.1 / 0.001) = 40 dB for the full 1.0, and 20 * log10(0.1 / 0.01) =
    // 20 dB for half of it.
    EXPECT_FLOAT_EQ(AxEnergy::calculateRelativeEnergy(loud, 0.001f), 1.0f) << "40 dB above";
    EXPECT_NEAR(AxEnergy::calculateRelativeEnergy(loud, 0.01f), 0.5f, 1e-5) << "20 dB above";
    EXPECT_FLOAT_EQ(AxEnergy::calculateRelativeEnergy(quiet, 0.01f), 0.0f) << "below the reference";
    // An infinite reference puts every finite buffer infinitely far below it; the result must
    // still be a plain 0.
    EXPECT_FLOAT_EQ(AxEnergy::calculateRelativeEnergy(loud, std::numeric_limits<float>::infinity()), 0.0f);
    // An energy of 0.01 is -40 dB, which lies 40 dB above the floor of -80 dB and so just reaches
    // 1.0.
    EXPECT_FLOAT_EQ(AxEnergy::calculateRelativeEnergy(std::vector<float>(160, 0.01f), 0.0f), 1.0f)
        << "digital silence as reference is floored at -80 dB";
    const AxBufferEnergy mixed = AxEnergy::calculateEnergy({0.5f, -0.25f, 0.0f, 0.1f});
    // Both ends are taken from magnitudes: the smallest is the 0.0 sample, although -0.25 is the
    // lowest signed value.
    EXPECT_FLOAT_EQ(mixed.max, 0.5f);
    EXPECT_FLOAT_EQ(mixed.min, 0.0f);
}

} // namespace
