/*
 * Exercises voice activity detection from its JSON configuration to the segments it finds, mostly
 * through the C interface around VadHandle. The helpers wrap that interface: a configuration
 * becomes an owned handle, and a sample buffer becomes a vector of segments copied out of the
 * array the library returns. Further tests cover the number of model threads, the moment ONNX
 * Runtime is loaded, the collecting of speech, and the WAV reader and writer. The spoken sample is
 * shared within a process, while handles are made afresh in each test.
 */
#include "Speech/vad/SpeechDetector.h"
#include "Speech/vad/vad.h"
#include "support/LogCapture.h"
#include "support/SpeechSamples.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <cstring>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sched.h>
#include <thread>

namespace {

// A complete configuration. Tests remove or change one key of a copy, so that a refusal can be put
// down to that key.
nlohmann::json fullConfig() {
    return {{"VAD_MODEL_PATH", PARLAVINETTO_SILERO_VAD_MODEL},
            {"VAD_BATCH_SIZE", 16},
            {"VAD_THRESHOLD", 0.36},
            {"VAD_MIN_SPEECH_DURATION_MS", 300},
            {"VAD_MIN_SILENCE_DURATION_MS", 600},
            {"VAD_WINDOW_SIZE_SAMPLES", 512},
            {"VAD_SPEECH_PAD_MS", 200},
            {"SAMPLE_RATE", 16000}};
}

struct HandleDeleter {
    // unique_ptr calls this only for a non-null pointer, so a Handle around a refused
    // configuration is simply empty and can be compared with nullptr.
    void operator()(VadHandle* handle) const { vad_free(handle); }
};
using Handle = std::unique_ptr<VadHandle, HandleDeleter>;

Handle create(const nlohmann::json& config) {
    return Handle(vad_create_from_json(config.dump().c_str()));
}

// Copies the segments into a vector so that the C array can be freed here. The pointer is expected
// to be non-null even when nothing was found; the count alone tells that there is no speech.
// Starting count at -1 keeps the loop from running if the call never sets it.
std::vector<SpeechSegment> detect(VadHandle* handle, const std::vector<float>& samples) {
    int32_t count = -1;
    Timestamp* found = vad_speech_timestamps(handle, samples.data(), int32_t(samples.size()), &count);
    EXPECT_NE(found, nullptr);
    std::vector<SpeechSegment> segments;
    for (int32_t i = 0; i < count; ++i)
        segments.push_back({int32_t(found[i].start), int32_t(found[i].end)});
    vad_free_timestamps(found);
    return segments;
}

const std::vector<float>& spokenSentence() {
    // A function-local static, so the sentence is synthesised once per process. Tests assert that
    // it is not empty before using it, because the tools that speak it may not be installed.
    static const std::vector<float> samples = SpeechSamples::spoken(
        QStringLiteral("Please send the quarterly report to the whole team by Friday."));
    return samples;
}

} // namespace

TEST(VadConfiguration, EachMissingKeyIsRejected) {
    const nlohmann::json full = fullConfig();
    // The complete configuration has to work first, otherwise the refusals below would prove
    // nothing about the missing key.
    ASSERT_TRUE(create(full));
    for (const auto& [key, value] : full.items()) {
        SCOPED_TRACE(key);
        nlohmann::json config = full;
        config.erase(key);
        EXPECT_EQ(create(config), nullptr);
    }
}

TEST(VadConfiguration, WrongKindsAndUnparseableTextAreRejected) {
    // Numbers given as text are refused, not converted. The two sample rates are numbers, but
    // 16000.5 has a fraction and 1 << 40 does not fit into 32 bits.
    const std::vector<std::pair<const char*, nlohmann::json>> wrong = {
        {"VAD_MODEL_PATH", 3},
        {"VAD_BATCH_SIZE", "16"},
        {"VAD_THRESHOLD", "0.4"},
        {"SAMPLE_RATE", 16000.5},
        {"SAMPLE_RATE", 1ll << 40},
        {"VAD_SPEECH_PAD_MS", nullptr},
        {"VAD_MIN_SPEECH_DURATION_MS", nlohmann::json::array()},
    };
    for (const auto& [key, value] : wrong) {
        SCOPED_TRACE(std::string(key) + " = " + value.dump());
        nlohmann::json config = fullConfig();
        config[key] = value;
        EXPECT_EQ(create(config), nullptr);
    }
    for (const char* text : {"", "{", "not json at all", "[1, 2]", "/no/such/config.json"})
        EXPECT_EQ(vad_create_from_path(text), nullptr) << text;
    EXPECT_EQ(vad_create_from_path(nullptr), nullptr);
}

TEST(VadConfiguration, AnIntegralThresholdAndAFileBothWork) {
    nlohmann::json config = fullConfig();
    // JSON tells 1 from 1.0. The threshold takes the integer as well, whereas SAMPLE_RATE refuses
    // a fraction.
    config["VAD_THRESHOLD"] = 1;
    EXPECT_TRUE(create(config));

    const QString path = TestEnvironment::home() + QStringLiteral("/vad-config.json");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(fullConfig().dump(2)));
    file.close();
    EXPECT_TRUE(Handle(vad_create_from_path(path.toUtf8().constData())));
    // This function is given a path instead of JSON text here, and has to accept that too.
    EXPECT_TRUE(Handle(vad_create_from_json(path.toUtf8().constData())));
}

TEST(VadConfiguration, AModelOnnxruntimeCannotLoadGivesNoEngine) {
    const QString notAModel = TestEnvironment::home() + QStringLiteral("/not-a-model.onnx");
    QFile file(notAModel);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("garbage");
    file.close();
    // One file exists with the wrong content, the other does not exist. Both must end in a null
    // handle.
    for (const QString& path : {notAModel, TestEnvironment::home() + QStringLiteral("/missing.onnx")}) {
        nlohmann::json config = fullConfig();
        config["VAD_MODEL_PATH"] = path.toStdString();
        EXPECT_EQ(create(config), nullptr) << path.toStdString();
    }
}

TEST(VadThreads, HalfTheProcessorsAtLeastFourButNeverMoreThanThereAre) {
    // The rule is min(n, max(4, n / 2)) with integer division. For 15 processors half is 7; for 9
    // it is 4; for 3 it is 1, which is raised to 4 and then capped at 3.
    const struct {
        int processors;
        int threads;
    } cases[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {8, 4}, {9, 4}, {10, 5}, {15, 7}, {16, 8}, {64, 32}};
    for (const auto& [processors, threads] : cases) {
        EXPECT_EQ(speechDetectionThreadCount(processors), threads) << processors << " processors";
    }
}

TEST(VadThreads, AThreadConfinedToOneProcessorRunsTheModelOnOneThread) {
    int threads = 0;
    // With pid 0 the affinity calls act on the calling thread only, so a thread of its own keeps
    // the test's main thread unconfined. A failed ASSERT inside the lambda leaves only the lambda;
    // threads then stays 0 and the check after the join fails as well.
    std::thread([&] {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
        // Processor 0 need not be among those allowed, for instance in a container, so the first
        // permitted one is looked up.
        int first = 0;
        while (!CPU_ISSET(first, &allowed)) {
            ++first;
        }
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        // Without an argument the count starts from the processors this thread may use, which is
        // now one.
        threads = speechDetectionThreadCount();
    }).join();
    EXPECT_EQ(threads, 1);
}

// Looks for the library among the files mapped into this process. If the map cannot be read the
// answer is false, which the check after the first detector would catch.
bool onnxRuntimeIsMapped() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libonnxruntime");
}

// Each test runs in a process of its own: this one starts with no speech detection.
TEST(VadDetection, OnnxRuntimeIsLoadedOnlyWhenTheFirstDetectorIsMade) {
    EXPECT_FALSE(onnxRuntimeIsMapped()) << "a program that never detects speech carries none of it";
    Handle handle = create(fullConfig());
    ASSERT_TRUE(handle);
    EXPECT_TRUE(onnxRuntimeIsMapped());
}

TEST(VadDetection, FindsTheSpokenSentenceBetweenSilences) {
    ASSERT_FALSE(spokenSentence().empty()) << "espeak-ng and sox are needed";
    Handle handle = create(fullConfig());
    ASSERT_TRUE(handle);
    // Two seconds at 16000 Hz, the same lead that padded puts before the sentence.
    const int32_t lead = 2 * 16000;
    const auto samples = SpeechSamples::padded(spokenSentence(), 2.0, 2.0);
    const auto segments = detect(handle.get(), samples);
    ASSERT_FALSE(segments.empty());
    // The speech lies within the sentence, give or take two windows, in time order.
    const int32_t speechEnd = lead + int32_t(spokenSentence().size());
    // The outer tolerance is 1024 samples, or 64 ms; the inner one is 8000, or half a second. With
    // the lead of 32000 the first start must lie between 30976 and 40000.
    EXPECT_GE(segments.front().start, lead - 1024);
    EXPECT_LE(segments.front().start, lead + 8000);
    EXPECT_LE(segments.back().end, speechEnd + 1024);
    EXPECT_GE(segments.back().end, speechEnd - 8000);
    for (size_t i = 1; i < segments.size(); ++i)
        EXPECT_LE(segments[i - 1].end, segments[i].start);
    // Every run starts afresh.
    EXPECT_EQ(detect(handle.get(), samples), segments);
}

TEST(VadDetection, SilenceToneAndShortInputHaveNoSpeech) {
    Handle handle = create(fullConfig());
    ASSERT_TRUE(handle);
    EXPECT_TRUE(detect(handle.get(), SpeechSamples::silence(3.0)).empty());
    EXPECT_TRUE(detect(handle.get(), SpeechSamples::tone(3.0, 440.0)).empty());
    // One sample short of the 512-sample window, so there is not a single full window to judge.
    EXPECT_TRUE(detect(handle.get(), std::vector<float>(511, 0.5f)).empty());
    EXPECT_TRUE(detect(handle.get(), {}).empty());
}

TEST(VadDetection, CollectedSpeechIsPaddedSpacedAndPeakNormalised) {
    ASSERT_FALSE(spokenSentence().empty()) << "espeak-ng and sox are needed";
    auto detector = SpeechDetector::create(PARLAVINETTO_SILERO_VAD_MODEL);
    ASSERT_TRUE(detector);
    auto samples = SpeechSamples::padded(spokenSentence(), 1.0, 1.0);
    // At a quarter of the volume, a peak of 1.0 in the result can only come from normalisation.
    for (float& sample : samples)
        sample *= 0.25f;
    const auto segments = detector->process(samples.data(), int32_t(samples.size()));
    ASSERT_TRUE(segments && !segments->empty());

    // Old content that has to be discarded: it is not counted in the expected size, and the 2.0
    // would show up in the peak.
    std::vector<float> collected = {1.0f, 2.0f};
    // No segments are passed in, so process has to run first on the same samples. The last
    // argument is the padding in milliseconds: 50 ms are 800 samples at 16000 Hz.
    detector->collect_speech(samples, collected, 50);
    // Each segment counts with 800 samples of padding on both sides, clipped to the recording,
    // plus 1600 zeros after it. A segment from 16000 to 40000 in a longer recording gives 25600 +
    // 1600 = 27200.
    size_t expected = 0;
    for (const auto& s : *segments)
        expected +=
            size_t(std::min<int64_t>(s.end + 800, int64_t(samples.size())) - std::max(0, s.start - 800)) +
            1600;
    EXPECT_EQ(collected.size(), expected);
    float peak = 0;
    for (float v : collected)
        peak = std::max(peak, std::abs(v));
    EXPECT_FLOAT_EQ(peak, 1.0f);
    EXPECT_TRUE(std::all_of(collected.end() - 1600, collected.end(), [](float v) { return v == 0.0f; }));

    // The peak is the largest magnitude, whatever its sign: here 0.5 from the negative sample, so
    // all values double.
    std::vector<float> quiet = {0.0f, -0.5f, 0.25f};
    normalize_peak(quiet);
    EXPECT_EQ(quiet, (std::vector<float>{0.0f, -1.0f, 0.5f}));
    // With a peak of 0 there is nothing to scale by; the samples must stay 0 and not turn into
    // NaN.
    std::vector<float> zeros(3, 0.0f);
    normalize_peak(zeros);
    EXPECT_EQ(zeros, std::vector<float>(3, 0.0f));
}

TEST(VadWav, WritesFloatFilesAtTheConfiguredRateAndReadsThemBack) {
    nlohmann::json config = fullConfig();
    // Differs from the usual 16000, so the header shows whether the configured rate is used.
    config["SAMPLE_RATE"] = 22050;
    Handle handle = create(config);
    ASSERT_TRUE(handle);
    const QString path = TestEnvironment::home() + QStringLiteral("/written.wav");
    const std::vector<float> samples = {0.0f, 0.5f, -0.25f, 1.0f, -1.0f};
    ASSERT_EQ(vad_write_wav(handle.get(), path.toUtf8().constData(), samples.data(), int32_t(samples.size())),
              1);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // 44 bytes of header and five samples of four bytes each.
    ASSERT_EQ(bytes.size(), 44 + 20);
    // WAV numbers are little-endian. The cast to uint8_t keeps a byte above 0x7F from being
    // sign-extended where char is signed.
    auto u16 = [&](int at) { return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8); };
    auto u32 = [&](int at) { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; };
    EXPECT_EQ(bytes.left(4), "RIFF");
    EXPECT_EQ(bytes.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(u16(20), 3); // IEEE float
    EXPECT_EQ(u16(22), 1); // channels
    EXPECT_EQ(u32(24), 22050u);
    EXPECT_EQ(u16(34), 32);
    EXPECT_EQ(u32(40), 20u);

    int32_t count = 0;
    float* read = vad_read_wav(handle.get(), path.toUtf8().constData(), &count);
    ASSERT_EQ(count, 5);
    // Exact equality is fair here: the file stores the same 32-bit floats, so nothing is rounded.
    EXPECT_EQ(std::vector<float>(read, read + count), samples);
    vad_free_samples(read);

    EXPECT_EQ(vad_write_wav(handle.get(), "/no/such/folder/x.wav", samples.data(), 5), 0);
}

TEST(VadWav, ReadsPcmFilesAndRefusesBrokenOnes) {
    Handle handle = create(fullConfig());
    ASSERT_TRUE(handle);
    // 16-bit PCM, two channels, as other programs write it.
    QByteArray pcm("RIFF\0\0\0\0WAVEfmt ", 16);
    auto put = [&pcm](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            pcm.append(char((value >> (8 * i)) & 0xFF));
    };
    // The format chunk: 16 bytes long, PCM, two channels, 16000 Hz, 64000 bytes per second (16000
    // × 2 channels × 2 bytes), 4 bytes per frame, 16 bits per sample.
    put(16, 4), put(1, 2), put(2, 2), put(16000, 4), put(64000, 4), put(4, 2), put(16, 2);
    // The announced length is 3, yet four bytes follow. A reader that skips only three would look
    // for the data chunk one byte too early.
    pcm.append("LIST", 4), put(3, 4), pcm.append("abc\0", 4); // a chunk to skip, padded to even
    pcm.append("data", 4), put(8, 4);
    put(uint16_t(16384), 2), put(uint16_t(-16384), 2), put(uint16_t(32767), 2), put(0, 2);
    const QString folder = TestEnvironment::home();
    auto writeFile = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    writeFile(folder + "/pcm.wav", pcm);
    // Loses its last four bytes while the data chunk still announces eight.
    writeFile(folder + "/short.wav", pcm.left(pcm.size() - 4));
    writeFile(folder + "/text.wav", "hello");

    int32_t count = 0;
    float* read = vad_read_wav(handle.get(), (folder + "/pcm.wav").toUtf8().constData(), &count);
    // The count covers the samples of both channels, interleaved: two frames of two channels give
    // 4. Dividing by 32768 turns 16384 into 0.5 and 32767 into just under 1.
    ASSERT_EQ(count, 4);
    EXPECT_FLOAT_EQ(read[0], 0.5f);
    EXPECT_FLOAT_EQ(read[1], -0.5f);
    EXPECT_NEAR(read[2], 1.0f, 1e-4);
    vad_free_samples(read);

    for (const char* name : {"/short.wav", "/text.wav", "/missing.wav"}) {
        // A failed read has to overwrite the -1 with 0 and still return a non-null pointer, which
        // is freed like any other.
        count = -1;
        read = vad_read_wav(handle.get(), (folder + name).toUtf8().constData(), &count);
        EXPECT_EQ(count, 0) << name;
        EXPECT_NE(read, nullptr) << name;
        vad_free_samples(read);
    }
    vad_free_samples(nullptr);
    vad_free_timestamps(nullptr);
}

TEST(VadWav, HeadersAnnouncingMoreThanCanBeReadAreRefusedWithoutSettingMemoryAside) {
    Handle handle = create(fullConfig());
    ASSERT_TRUE(handle);
    // 1000 Hz, 8 bits, four hours and a half of frames announced and held (a hole in the file,
    // so that it takes no room on disk).
    const QString long8 = TestEnvironment::home() + QStringLiteral("/long.wav");
    {
        // 16,200,000 frames at 1000 Hz are 16,200 seconds, or 4.5 hours; at one byte per frame
        // this is also the size of the data in bytes.
        const uint32_t frames = 4 * 3600 * 1000 + 1800 * 1000;
        QByteArray header("RIFF\0\0\0\0WAVEfmt ", 16);
        auto put = [&header](uint32_t value, int bytes) {
            for (int i = 0; i < bytes; ++i)
                header.append(char((value >> (8 * i)) & 0xFF));
        };
        put(16, 4), put(1, 2), put(1, 2), put(1000, 4), put(1000, 4), put(1, 2), put(8, 2);
        header.append("data", 4), put(frames, 4);
        QFile file(long8);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(header);
        // The file really is as long as its header says, so the refusal must come from the
        // duration and not from missing data.
        ASSERT_TRUE(file.resize(header.size() + qint64(frames)));
    }
    struct Case {
        QString path;
        QString logged;
    };
    const Case cases[] = {
        {TestEnvironment::dataPath(QStringLiteral("audio/wav-announcing-4-gib-of-data.wav")),
         QStringLiteral("Failed to read all frames. Read 0 out of 2147483647.")},
        {TestEnvironment::dataPath(QStringLiteral("audio/wav-at-1-hz.wav")),
         QStringLiteral("Failed to open WAV file.")},
        {TestEnvironment::dataPath(QStringLiteral("audio/wav-with-100-channels.wav")),
         QStringLiteral("Failed to open WAV file.")},
        {long8, QStringLiteral("The WAV file lasts longer than 4 hours.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        LogCapture log;
        int32_t count = -1;
        float* read = vad_read_wav(handle.get(), c.path.toUtf8().constData(), &count);
        EXPECT_EQ(count, 0);
        EXPECT_NE(read, nullptr);
        vad_free_samples(read);
        // The caller gets the same empty result in each case; only the logged line tells which
        // check refused the file.
        EXPECT_TRUE(log.contains(c.logged)) << log.lines().join(u'\n').toStdString();
    }
}
