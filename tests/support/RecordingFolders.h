#pragma once

// Real recording folders in the application folder's "recordings", as a dictation leaves them:
// output.wav from the WAV writer, meta.json from the metadata writer (result.txt too), and a few
// broken kinds the history must live with.

#include "History/RecordingMetadata.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace RecordingFolders {

struct Spec {
    Spec(qint64 seconds, const QString& result, const QString& rawResult = {},
         const std::optional<QString>& llmResult = std::nullopt,
         const std::vector<RecordingSegment>& segments = {}, double audioSeconds = 1.0)
        : seconds(seconds), result(result), rawResult(rawResult), llmResult(llmResult), segments(segments),
          audioSeconds(audioSeconds) {}

    qint64 seconds; // the folder's name
    QString result;
    QString rawResult;
    std::optional<QString> llmResult;
    std::vector<RecordingSegment> segments;
    double audioSeconds; // of a tone; 0 writes no output.wav
    // Changes the metadata before it is written (its duration is the tone's until then).
    std::function<void(RecordingMetadata&)> edit;
};

QString recordingsFolder();
// The folder's path.
QString make(const Spec& spec);
// `count` recordings named firstSeconds, firstSeconds + 1, ..., with the result "Recording N".
std::vector<QString> makeMany(int count, qint64 firstSeconds = 1700000000, double audioSeconds = 0.2);

enum class Broken { withoutMeta, invalidJson, withoutAudio };
QString makeBroken(qint64 seconds, Broken kind);

} // namespace RecordingFolders
