/*
 * Checks the 16-bit PCM WAV encoder byte by byte, then the waveform peaks that are read back from
 * such files. The expected header is assembled by hand from littleEndianData, which has its own
 * test against fixed hex text, so whole byte arrays can be compared at once. Single fields are
 * also read at literal offsets, which does not rely on that helper. Tests that need real files use
 * a fixture with a temporary folder: they write a file there, through writeWAVFile or as raw
 * bytes, and then load it again.
 */
#include "Core/WavEncoding.h"

#include "Core/WaveformPeaks.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <vector>

namespace {

// The pointer form of qFromLittleEndian accepts unaligned addresses, so any offset works. Nothing
// checks the bounds: the caller must know that four bytes follow the offset.
std::uint32_t u32At(const QByteArray& bytes, int offset) {
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}
std::uint16_t u16At(const QByteArray& bytes, int offset) {
    return qFromLittleEndian<quint16>(bytes.constData() + offset);
}
// The index counts 16-bit values behind the header, not frames. In stereo data index 1 is the
// right value of the first frame.
std::int16_t sampleAt(const QByteArray& bytes, int index) {
    return qFromLittleEndian<qint16>(bytes.constData() + wavHeaderSize + 2 * index);
}

// Builds the 44 bytes expected in front of the samples. The size in the RIFF chunk leaves out its
// own first 8 bytes, so it is 44 - 8 = 36 plus the sample bytes.
QByteArray header(std::uint32_t rate, std::uint16_t channels, std::uint32_t dataSize) {
    QByteArray expected("RIFF");
    expected += littleEndianData<std::uint32_t>(36 + dataSize);
    expected += "WAVEfmt ";
    expected += littleEndianData<std::uint32_t>(16);
    expected += littleEndianData<std::uint16_t>(1);
    expected += littleEndianData<std::uint16_t>(channels);
    expected += littleEndianData<std::uint32_t>(rate);
    // Bytes per second: at 48000 Hz with two channels this is 48000 * 2 * 2 = 192000.
    expected += littleEndianData<std::uint32_t>(rate * channels * 2);
    // The product of a 16-bit value and 2 is an int, so the cast makes the narrowing to the
    // two-byte field explicit.
    expected += littleEndianData<std::uint16_t>(std::uint16_t(channels * 2));
    expected += littleEndianData<std::uint16_t>(16);
    expected += "data";
    expected += littleEndianData<std::uint32_t>(dataSize);
    return expected;
}

TEST(WavEncodingTest, NoSamplesGiveTheHeaderAlone) {
    const QByteArray bytes = createWAVData({});
    // A fatal check, because the reads at offsets 4 and 40 would run past a shorter array.
    ASSERT_EQ(bytes.size(), 44);
    EXPECT_EQ(bytes, header(16000, 1, 0));
    EXPECT_EQ(u32At(bytes, 4), 36u);
    EXPECT_EQ(u32At(bytes, 40), 0u);
}

TEST(WavEncodingTest, HeaderAndSamplesAtTheDefaults) {
    const std::vector<float> samples{1.0f, -1.0f, 0.5f, 2.0f};
    const QByteArray bytes = createWAVData(samples);

    QByteArray expected = header(16000, 1, 8);
    // Samples are scaled by 32767 and the fraction is dropped: 0.5 gives 16383.5 and so 16383,
    // while 2.0 is clamped to 32767. Four values of two bytes make the data size of 8.
    for (const qint16 value : {32767, -32767, 16383, 32767}) {
        expected += littleEndianData<qint16>(value);
    }
    // Compared as spaced hex so that a failure prints readable bytes instead of raw binary.
    EXPECT_EQ(bytes.toHex(' '), expected.toHex(' '));
    EXPECT_EQ(u32At(bytes, 24), 16000u);
    EXPECT_EQ(u32At(bytes, 28), 32000u);
    EXPECT_EQ(u16At(bytes, 22), 1u);
    EXPECT_EQ(u16At(bytes, 32), 2u);
}

TEST(WavEncodingTest, ChannelsAndRateOnlyChangeTheFormatFields) {
    const std::vector<float> interleaved{0.0f, 0.25f, -0.25f, 0.0f, 0.1f, -0.1f};
    // Six interleaved values on two channels are three frames. The data size is 6 * 2 = 12 bytes,
    // whatever the channel count.
    const QByteArray bytes = createWAVData(interleaved, 48000, 2);
    ASSERT_EQ(bytes.size(), 44 + 12);
    EXPECT_EQ(bytes.left(44), header(48000, 2, 12)) << "data size counts values, not frames";
    EXPECT_EQ(u32At(bytes, 28), 192000u);
    EXPECT_EQ(u16At(bytes, 32), 4u);
    // 0.25 * 32767 is 8191.75, which is cut towards zero; the negative sample gives -8191 and not
    // -8192.
    EXPECT_EQ(sampleAt(bytes, 1), 8191);
    EXPECT_EQ(sampleAt(bytes, 2), -8191);
}

TEST(WavEncodingTest, SampleConversionScalesClampsAndTruncates) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case {
        float sample;
        std::int16_t expected;
    };
    // The cases around -1 show where clamping starts. -1.00002 scales to about -32767.66 and is
    // cut to -32767, while -1.00004 scales to about -32768.31 and is held at -32768. The range is
    // therefore not symmetric: 1.0 and above stop at 32767. NaN has no order, so its result, the
    // lowest value, is pinned for both signs.
    const Case cases[] = {
        {0.0f, 0},
        {-0.0f, 0},
        {1.0f, 32767},
        {-1.0f, -32767},
        {0.99999f, 32766},
        {1.5f, 32767},
        {1e30f, 32767},
        {infinity, 32767},
        {-1.00002f, -32767},
        {-1.00004f, -32768},
        {-2.0f, -32768},
        {-infinity, -32768},
        {nan, -32768},
        {-nan, -32768},
        {0.5f, 16383},
        {-0.5f, -16383},
        {1.0f / 32767.0f, 1},
        {0.9f / 32767.0f, 0},
        {-0.9f / 32767.0f, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wavSampleValue(c.sample), c.expected) << c.sample;
        // The same sample also goes through the whole encoder, so the single conversion and the
        // one used for files cannot drift apart.
        const std::vector<float> one{c.sample};
        EXPECT_EQ(sampleAt(createWAVData(one), 0), c.expected) << c.sample;
    }
}

TEST(WavEncodingTest, LittleEndianDataOfFixedWidthIntegers) {
    EXPECT_EQ(littleEndianData<std::uint32_t>(0x01020304u).toHex(), "04030201");
    // -2 is 0xfffe in two's complement, and the low byte comes first.
    EXPECT_EQ(littleEndianData<std::int16_t>(-2).toHex(), "feff");
    EXPECT_EQ(littleEndianData<std::uint8_t>(0xAB).toHex(), "ab");
    EXPECT_EQ(littleEndianData<std::int64_t>(-1).toHex(), "ffffffffffffffff");
}

// GoogleTest builds a new fixture for each test, so the tests do not share a folder, and the
// folder is removed when the fixture is destroyed.
class WavFileTest : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works with an invalid
    // folder.
    void SetUp() override { ASSERT_TRUE(scratch.isValid()); }
    QString path(const QString& name) const { return scratch.filePath(name); }

    // Returns void because the ASSERT macros need it. A failed ASSERT leaves only this helper, not
    // the calling test. The file is closed on return, so the bytes are there for the next reader.
    static void writeBytes(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QTemporaryDir scratch;
};

TEST(WavEncodingTest, SizesTheHeaderCannotHoldAreRefusedNotWrapped) {
    struct Case {
        std::uint64_t samples;
        std::optional<WavChunkSizes> sizes;
    };
    // The RIFF size, 36 + 2 * samples, is the first to outgrow 32 bits. 2147483629 samples give
    // 4294967294, which still fits; one more gives 4294967296, one above the largest value. The
    // last case, 2^32 samples, would wrap to a data size of 0 if it were computed in 32 bits.
    const std::vector<Case> cases = {
        {0, WavChunkSizes{36, 0}},
        {16000, WavChunkSizes{32036, 32000}},
        {2147483629, WavChunkSizes{4294967294u, 4294967258u}},
        {2147483630, std::nullopt},
        {std::uint64_t(1) << 32, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.samples);
        const auto sizes = wavChunkSizes(c.samples);
        // Fatal, because the checks below dereference the expected sizes whenever the actual ones
        // exist.
        ASSERT_EQ(sizes.has_value(), c.sizes.has_value());
        if (sizes) {
            EXPECT_EQ(sizes->riff, c.sizes->riff);
            EXPECT_EQ(sizes->data, c.sizes->data);
        }
        EXPECT_EQ(wavHeader(c.samples).has_value(), c.sizes.has_value());
    }
}

TEST_F(WavFileTest, WriteReplacesTheFileWithTheEncodedBytes) {
    const QString target = path(QStringLiteral("output.wav"));
    // The old content is far longer than the 50 bytes written next, so any part of it left behind
    // would show in the comparison.
    writeBytes(target, QByteArray(5000, 'x'));
    const std::vector<float> samples{0.25f, -0.75f, 1.0f};

    ASSERT_TRUE(writeWAVFile(samples, target).ok());

    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), createWAVData(samples));
}

TEST_F(WavFileTest, WriteIntoAMissingFolderFailsWithAReason) {
    // The folder is never created, so the file cannot be opened for writing.
    const auto written = writeWAVFile(std::vector<float>{0.1f}, path(QStringLiteral("missing/output.wav")));
    ASSERT_FALSE(written.ok());
    EXPECT_FALSE(written.error().isEmpty());
}

// Turns stored 16-bit values into levels with the encoder's own factor, 32767, so 32767 becomes
// exactly 1.0.
std::vector<float> levelsOf(const std::vector<qint16>& samples) {
    std::vector<float> floats;
    for (const qint16 value : samples) {
        floats.push_back(float(value) / 32767.0f);
    }
    return floats;
}

TEST_F(WavFileTest, PeaksTakeTheLargestSignedSampleOfEachChunk) {
    // 1,000 samples: sample i is i - 500, except the markers placed below.
    std::vector<float> samples(1000);
    // The ramp only rises, so the largest sample of a chunk is its last one, and a chunk boundary
    // that is off by one changes the level.
    for (int i = 0; i < 1000; ++i) {
        samples[std::size_t(i)] = float(i - 500) / 32767.0f;
    }
    samples[999] = 1.0f; // after the last full chunk of 333: never looked at
    const QString file = path(QStringLiteral("ramp.wav"));
    ASSERT_TRUE(writeWAVFile(samples, file).ok());
    ASSERT_EQ(QFileInfo(file).size(), 44 + 2 * 1000);

    // 1000 / 100 gives chunks of ten. Chunk 98 covers samples 980 to 989, and chunk 99 ends with
    // the marker.
    const auto hundred = loadWaveformPeaks(file, 100);
    ASSERT_TRUE(hundred.ok());
    ASSERT_EQ(hundred.value().size(), 100u);
    EXPECT_FLOAT_EQ(hundred.value()[0], float(9 - 500) / 32767.0f) << "chunk 0 holds samples 0-9";
    EXPECT_FLOAT_EQ(hundred.value()[98], float(989 - 500) / 32767.0f);
    EXPECT_FLOAT_EQ(hundred.value()[99], 1.0f) << "the last chunk of ten ends with sample 999";

    const auto three = loadWaveformPeaks(file, 3);
    ASSERT_TRUE(three.ok());
    // 1000 / 3 gives chunks of 333, which end at samples 332, 665 and 998. Sample 999 is left
    // over; if it were counted, the last level would be 1.0.
    const std::vector<float> expected = levelsOf({332 - 500, 665 - 500, 998 - 500});
    ASSERT_EQ(three.value().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(three.value()[i], expected[i]) << i;
    }
    EXPECT_LT(three.value()[0], 0.0f) << "an all-negative chunk gives a negative level";
}

TEST_F(WavFileTest, PeaksOfShortAndBrokenFiles) {
    struct Case {
        const char* name;
        QByteArray bytes;
        int count;
        std::vector<float> expected;
    };
    // -2.0 is stored as -32768, and -32768 / 32767 lies slightly below -1, so the level has to be
    // clamped.
    QByteArray loudest = createWAVData(std::vector<float>{-2.0f, -2.0f});
    // Missing data is not an error: a file that is empty, too short or without enough samples
    // gives -1 for each level asked for. A count of zero or less gives an empty list, also without
    // an error.
    const Case cases[] = {
        {"fewer samples than levels", createWAVData(std::vector<float>{0.5f, 0.5f}), 4, {-1, -1, -1, -1}},
        {"header only", createWAVData({}), 2, {-1, -1}},
        {"shorter than the header", QByteArray("RIFF\x10", 5), 3, {-1, -1, -1}},
        {"empty file", QByteArray(), 1, {-1}},
        {"odd trailing byte ignored", createWAVData(std::vector<float>{0.5f}) + 'z', 1, {16383 / 32767.0f}},
        {"-32768 is clamped to -1", loudest, 1, {-1.0f}},
        {"no levels asked", createWAVData(std::vector<float>{0.5f}), 0, {}},
        {"negative count", createWAVData(std::vector<float>{0.5f}), -3, {}},
    };
    for (const Case& c : cases) {
        // The case name doubles as the file name, so it must not contain a slash.
        const QString file = path(QString::fromLatin1(c.name));
        writeBytes(file, c.bytes);
        const auto peaks = loadWaveformPeaks(file, c.count);
        ASSERT_TRUE(peaks.ok()) << c.name;
        // Fatal, because the loop indexes the peaks by the expected size.
        ASSERT_EQ(peaks.value().size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_FLOAT_EQ(peaks.value()[i], c.expected[i]) << c.name << " level " << i;
        }
    }
}

// Unlike an empty file, a path that cannot be read as a file is an error and not a row of -1
// levels.
TEST_F(WavFileTest, PeaksOfAFileThatCannotBeReadFail) {
    EXPECT_FALSE(loadWaveformPeaks(path(QStringLiteral("absent.wav"))).ok());
    EXPECT_FALSE(loadWaveformPeaks(scratch.path()).ok()) << "a folder is not a file";
}

} // namespace
