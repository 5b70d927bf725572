/*
 * Writes recording folders to disk as test data, each named after its time in seconds and holding
 * audio, metadata and the result text. make() does the whole job from a Spec; makeMany() repeats
 * it for consecutive seconds, and makeBroken() leaves out or spoils one part.
 */
#include "support/RecordingFolders.h"

#include "Core/AppFolders.h"
#include "Core/WavEncoding.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>
#include <cmath>
#include <numbers>

namespace RecordingFolders {

QString recordingsFolder() {
    return appSubfolderURL(QStringLiteral("recordings")).value();
}

namespace {

// The same second gives the same folder again, and files already in it stay until overwritten, so
// each recording needs a second of its own.
QString folderFor(qint64 seconds) {
    const QString folder = QDir(recordingsFolder()).filePath(QString::number(seconds));
    QDir().mkpath(folder);
    return folder;
}

void writeTone(const QString& folder, double seconds) {
    // 16000 samples a second: 0.1 seconds make 1600.
    const auto count = size_t(seconds * 16000);
    std::vector<float> samples(count);
    for (size_t i = 0; i < count; ++i) {
        // A tone that swells and fades each second, so the waveform has a shape.
        const double envelope = 0.2 + 0.6 * std::abs(std::sin(std::numbers::pi * double(i) / 16000.0));
        // The envelope runs from 0.2 to 0.8, so samples stay within -1 to 1.
        samples[i] = float(envelope * std::sin(2 * std::numbers::pi * 440.0 * double(i) / 16000.0));
    }
    (void)writeWAVFile(samples, QDir(folder).filePath(QStringLiteral("output.wav")));
}

} // namespace

QString make(const Spec& spec) {
    const QString folder = folderFor(spec.seconds);
    // Zero seconds leave output.wav out, which is how makeBroken() gets a recording without audio.
    if (spec.audioSeconds > 0) {
        writeTone(folder, spec.audioSeconds);
    }
    RecordingMetadata metadata;
    metadata.datetime =
        RecordingMetadata::timestampText(QDateTime::fromSecsSinceEpoch(spec.seconds, QTimeZone::utc()));
    metadata.modelKey = QStringLiteral("small");
    metadata.modelName = QStringLiteral("Standard");
    metadata.languageSelected = QStringLiteral("en");
    metadata.duration = qint64(spec.audioSeconds * 1000);
    metadata.processingTime = 420;
    metadata.result = spec.result;
    // Without a raw result of its own, the recording counts as unprocessed and repeats the result.
    metadata.rawResult = spec.rawResult.isEmpty() ? spec.result : spec.rawResult;
    metadata.llmResult = spec.llmResult;
    metadata.modeName = QStringLiteral("Default");
    metadata.segments = spec.segments;
    // Runs after the fields are filled, so it can override each of them in meta.json. result.txt
    // is unaffected, as it is written from the spec.
    if (spec.edit) {
        spec.edit(metadata);
    }
    QFile text(QDir(folder).filePath(QStringLiteral("result.txt")));
    if (text.open(QIODevice::WriteOnly)) {
        text.write(spec.result.toUtf8());
    }
    (void)metadata.write(QDir(folder).filePath(QStringLiteral("meta.json")));
    return folder;
}

std::vector<QString> makeMany(int count, qint64 firstSeconds, double audioSeconds) {
    std::vector<QString> folders;
    // Starting at 1000, a count of 3 gives folders 1000, 1001 and 1002, returned in that order.
    for (int i = 0; i < count; ++i) {
        folders.push_back(
            make({firstSeconds + i, QStringLiteral("Recording %1").arg(i), {}, {}, {}, audioSeconds}));
    }
    return folders;
}

QString makeBroken(qint64 seconds, Broken kind) {
    switch (kind) {
    case Broken::withoutMeta: {
        const QString folder = folderFor(seconds);
        writeTone(folder, 0.1);
        return folder;
    }
    case Broken::invalidJson: {
        // Makes a complete recording first and then overwrites its metadata, so that only
        // meta.json is damaged.
        const QString folder = make({seconds, QStringLiteral("unused")});
        QFile meta(QDir(folder).filePath(QStringLiteral("meta.json")));
        if (meta.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            meta.write("{ not json");
        }
        return folder;
    }
    case Broken::withoutAudio: {
        Spec spec(seconds, QStringLiteral("Recording without audio"));
        spec.audioSeconds = 0;
        return make(spec);
    }
    }
    return {};
}

} // namespace RecordingFolders
