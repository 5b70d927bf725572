/*
 * Checks that a WAV file written piece by piece is complete after each write, without being closed
 * first. The tests keep the samples they expect in memory, compare the file on disk with
 * createWAVData of them, and let libsndfile open it as an independent reader. A second test runs
 * on a tiny tmpfs to see what a failed write leaves behind.
 */
#include "Core/WavFileAppender.h"

#include "Core/WavEncoding.h"
#include "support/SmallTmpfs.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <vector>

namespace {

// A file that cannot be opened and an empty one look the same here. The callers compare with at
// least a 44-byte header, so both fail the check.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The frames a WAV reader finds in the file; -1 when it cannot open it.
sf_count_t playableFrames(const QString& path) {
    // libsndfile expects the format field to be zero when a file is opened for reading.
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file) {
        return -1;
    }
    // The info was filled in by sf_open, so the frame count stays usable after closing.
    sf_close(file);
    return info.frames;
}

std::vector<float> ramp(std::size_t count, float start) {
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        samples[i] = start + float(i) / 40000.0f;
    }
    return samples;
}

TEST(WavFileAppenderTest, EveryStepIsTheWavOfWhatWasWritten) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("output.wav"));
    {
        // The scope closes the file, so the 3000 old bytes are on disk before create runs. They
        // outnumber the largest file written below, 44 + 2 * 150 = 344 bytes, so a missing
        // truncation would show.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(3000, 'x'));
    }
    auto created = WavFileAppender::create(path);
    ASSERT_TRUE(created.ok()) << created.error().toStdString();
    auto file = std::move(created).value();
    EXPECT_EQ(readFile(path), createWAVData({})) << "replaces what was there";
    EXPECT_EQ(playableFrames(path), 0);

    std::vector<float> expected;
    struct Step {
        const char* name;
        std::size_t from;
        std::vector<float> samples;
    };
    // The steps build on each other, and their order matters. The sample counts are 100, 150, 130
    // and 20: the third step starts at 120 and so drops 20 old samples, and the last drops all
    // 130.
    const std::vector<Step> steps = {
        {"append", 0, ramp(100, 0.1f)},
        {"append more", 100, ramp(50, -0.5f)},
        {"rewrite the end", 120, ramp(10, 0.3f)},
        {"rewrite from the start, shorter", 0, ramp(20, 0.7f)},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(file->writeFrom(step.from, step.samples).ok());
        // Mirrors writeFrom: samples from the start index on are dropped before the new ones are
        // added. No step starts behind the current end, so resize only cuts.
        expected.resize(step.from);
        expected.insert(expected.end(), step.samples.begin(), step.samples.end());
        EXPECT_EQ(file->sampleCount(), expected.size());
        EXPECT_EQ(readFile(path), createWAVData(expected));
        EXPECT_EQ(playableFrames(path), sf_count_t(expected.size()));
    }
    ASSERT_TRUE(file->sync().ok());
}

TEST(WavFileAppenderTest, AFullDiskFailsTheWriteAndTheFileStaysPlayable) {
    QTemporaryDir home;
    SmallTmpfs disk(home.filePath(QStringLiteral("disk")), 64 * 1024);
    if (!disk.mounted()) {
        GTEST_SKIP() << disk.reason().toStdString();
    }
    const QString path = disk.folder() + QStringLiteral("/output.wav");
    auto file = std::move(WavFileAppender::create(path)).value();
    const std::vector<float> second(16000, 0.25f);
    // Takes 44 + 32000 bytes of the 65536. The next append needs 64000 more and cannot fit as a
    // whole.
    ASSERT_TRUE(file->append(second).ok());

    const auto failed = file->append(std::vector<float>(32000, 0.5f));
    ASSERT_FALSE(failed.ok());
    EXPECT_TRUE(failed.error().contains(QStringLiteral("No space left on device")))
        << failed.error().toStdString();
    EXPECT_EQ(file->sampleCount(), 16000u);
    EXPECT_EQ(readFile(path), createWAVData(second)) << "what did not fit is cut off again";

    // Replaces the second half and ends at sample 16000 again, so the file does not have to grow.
    ASSERT_TRUE(file->writeFrom(8000, std::vector<float>(8000, 0.5f)).ok())
        << "a write that fits still works";
    EXPECT_EQ(playableFrames(path), 16000);
}

} // namespace
