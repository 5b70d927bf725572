/*
 * Checks Parladiarize, which finds the speech in a recording and cuts out the rest. Configuration
 * is tested as JSON, as a file and as text; extractSpeech is fed timestamps chosen by hand; one
 * test runs the model on a synthesized sentence and passes the result of speechTimestamps to
 * extractSpeech. The tests with chosen timestamps use samples whose value is their own index, so
 * the result shows exactly which positions were kept.
 */
#include "Speech/vad/Parladiarize.h"

#include "support/SpeechSamples.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <gtest/gtest.h>
#include <numeric>

namespace {

ParladiarizeConfig applicationConfig(const QString& modelPath) {
    ParladiarizeConfig config;
    config.vadModelPath = modelPath;
    config.vadThreshold = 0.36;
    return config;
}

// A failed creation is recorded here and returns null, so callers must check the bridge before
// using it.
std::unique_ptr<Parladiarize> makeBridge() {
    auto created = Parladiarize::create(applicationConfig(QStringLiteral(PARLAVINETTO_SILERO_VAD_MODEL)));
    EXPECT_TRUE(created.ok());
    return created.ok() ? std::move(created).value() : nullptr;
}

// Sample i has the value i, which a float holds exactly for counts this small.
std::vector<float> ramp(size_t count) {
    std::vector<float> samples(count);
    std::iota(samples.begin(), samples.end(), 0.0f);
    return samples;
}

// Half-open like the timestamps: from is included, to is not.
std::vector<float> range(float from, float to) {
    std::vector<float> samples;
    for (float v = from; v < to; v += 1.0f)
        samples.push_back(v);
    return samples;
}

std::vector<float> concatenated(std::initializer_list<std::vector<float>> parts) {
    std::vector<float> result;
    for (const auto& part : parts)
        result.insert(result.end(), part.begin(), part.end());
    return result;
}

} // namespace

TEST(ParladiarizeConfig, DecodingNeedsEveryKey) {
    const ParladiarizeConfig config = applicationConfig(QStringLiteral("/models/vad-v1.onnx"));
    const nlohmann::json json = config.toJson();
    ASSERT_EQ(json.size(), 8u);
    EXPECT_EQ(json["VAD_THRESHOLD"], 0.36);
    EXPECT_EQ(json["VAD_MODEL_PATH"], "/models/vad-v1.onnx");
    const auto decoded = ParladiarizeConfig::fromJson(json);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.value(), config);
    // Removing any one of the eight keys must make decoding fail; no key falls back to a default.
    for (const auto& [key, value] : json.items()) {
        SCOPED_TRACE(key);
        nlohmann::json partial = json;
        partial.erase(key);
        const auto result = ParladiarizeConfig::fromJson(partial);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), ParladiarizeError::invalidConfig);
    }
    EXPECT_FALSE(ParladiarizeConfig::fromJson(nlohmann::json::array()).ok());
}

TEST(Parladiarize, CreationFailsWithInvalidConfig) {
    const auto missingModel =
        Parladiarize::create(applicationConfig(TestEnvironment::home() + "/vad-v1.onnx"));
    ASSERT_FALSE(missingModel.ok());
    EXPECT_EQ(missingModel.error(), ParladiarizeError::invalidConfig);
    EXPECT_FALSE(Parladiarize::create(QStringLiteral("/no/such/config.json")).ok());
    EXPECT_FALSE(Parladiarize::create(QString()).ok());
}

TEST(Parladiarize, CreatesFromAConfigurationFileOrText) {
    const std::string text = applicationConfig(PARLAVINETTO_SILERO_VAD_MODEL).toJson().dump();
    const QString path = TestEnvironment::home() + QStringLiteral("/parladiarize.json");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.c_str());
    // Closing writes out the buffered text before create opens the same path.
    file.close();
    EXPECT_TRUE(Parladiarize::create(path).ok());
    EXPECT_TRUE(Parladiarize::create(QString::fromStdString(text)).ok());
}

TEST(Parladiarize, ExtractSpeechWidensEachRangeByThePadding) {
    auto bridge = makeBridge();
    ASSERT_TRUE(bridge);
    using T = Parladiarize::Timestamp;
    const auto samples = ramp(10000);
    struct Case {
        const char* name;
        std::vector<T> timestamps;
        int padMs;
        std::vector<float> expected;
    };
    // At 16 samples per millisecond, 32 ms is 512 samples: 1024 to 3584 widens to 512 to 4096, and
    // 100 to 600 starts at 0 and ends at 1112. Neighbouring ranges are widened separately, not
    // merged, so samples 1536 to 2559 appear twice in the overlap case. A range wholly past the
    // 10000 samples shrinks to nothing, while -50 to 5 keeps the first five.
    const std::vector<Case> cases = {
        {"32 ms is 512 samples each side", {{1024, 3584}}, 32, range(512, 4096)},
        {"the start stops at the first sample", {{100, 600}}, 32, range(0, 1112)},
        {"the end stops at the last sample", {{9000, 9900}}, 32, range(8488, 10000)},
        {"overlapping padding repeats samples",
         {{1024, 2048}, {2048, 4096}},
         32,
         concatenated({range(512, 2560), range(1536, 4608)})},
        {"no padding gives the detected ranges",
         {{10, 20}, {30, 40}},
         0,
         concatenated({range(10, 20), range(30, 40)})},
        {"fractions are truncated", {{10.9f, 20.9f}}, 0, range(10, 20)},
        {"no timestamps, nothing kept", {}, 32, {}},
        {"ranges outside the samples are clamped", {{20000, 30000}, {-50, 5}}, 0, range(0, 5)},
        {"non-finite timestamps are skipped", {{std::nanf(""), 10}, {0, INFINITY}}, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bridge->extractSpeech(samples, c.timestamps, c.padMs), c.expected);
    }
    // Without a padding argument the result has 4096 - 512 = 3584 samples, the same as with 32 ms.
    EXPECT_EQ(bridge->extractSpeech(samples, {{1024, 3584}}).size(), 3584u);
}

TEST(Parladiarize, TrimsASpokenRecordingToItsSpeech) {
    const auto sentence = SpeechSamples::spoken(QStringLiteral("Turn left at the second traffic light."));
    ASSERT_FALSE(sentence.empty()) << "espeak-ng and sox are needed";
    auto bridge = makeBridge();
    ASSERT_TRUE(bridge);
    const auto samples = SpeechSamples::padded(sentence, 3.0, 3.0);

    const auto timestamps = bridge->speechTimestamps(samples);
    ASSERT_FALSE(timestamps.empty());
    const auto trimmed = bridge->extractSpeech(samples, timestamps);
    // Of the six seconds of added silence, at 16000 samples each, more than four must go, which
    // leaves up to two for the margins around the speech. The lower bound catches a cut that loses
    // the sentence itself.
    EXPECT_LT(trimmed.size(), samples.size() - 4 * 16000);
    EXPECT_GT(trimmed.size(), sentence.size() / 2);

    // 511 samples do not fill a single window of 512, so even a loud constant gives no timestamps.
    EXPECT_TRUE(bridge->speechTimestamps(std::vector<float>(511, 0.3f)).empty());
    EXPECT_TRUE(bridge->speechTimestamps(SpeechSamples::silence(2.0)).empty());
}

TEST(Parladiarize, WavFilesRoundTripAndFailuresAreReportedPlainly) {
    auto bridge = makeBridge();
    ASSERT_TRUE(bridge);
    const QString path = TestEnvironment::home() + QStringLiteral("/bridge.wav");
    const std::vector<float> samples = {0.1f, -0.2f, 0.3f};
    EXPECT_EQ(bridge->writeWav(path, samples), 1);
    // Exact equality needs the file to keep the float values; rounding to 16 bits would already
    // change 0.1.
    EXPECT_EQ(bridge->readWav(path), samples);
    // Failures come back as plain values: 0 for a write, an empty vector for a read.
    EXPECT_EQ(bridge->writeWav(QStringLiteral("/no/such/folder/bridge.wav"), samples), 0);
    EXPECT_TRUE(bridge->readWav(TestEnvironment::home() + QStringLiteral("/missing.wav")).empty());
}
