#pragma once

// The live interface of the streaming speech service: the address of a stream and the result
// messages it sends back.

#include "Speech/RecordingSegment.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>
#include <vector>

struct StreamingResult {
    QString transcript;
    std::vector<RecordingSegment> segments;
    bool isFinal = false;
};

// `address` (ws or wss, no path) with /v1/listen and the stream's query, in the service's order;
// the language and every keyword percent-encoded. Invalid when the address is not usable.
QUrl streamingURL(const QString& address, const QString& language, const QStringList& keywords, bool diarize,
                  int channels);

// One result message: the first alternative's transcript and one segment per word (its
// punctuated form, times, confidence 0 when missing, speaker + `speakerOffset`). None for a
// message that is not JSON or has no alternatives.
std::optional<StreamingResult> decodeStreamingResult(const QByteArray& message, qint64 speakerOffset);
