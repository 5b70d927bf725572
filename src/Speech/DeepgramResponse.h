#pragma once

// The answer of the speech service's pre-recorded interface, decoded strictly: a listed key that
// is required and missing, or a value of the wrong JSON type, fails the whole decoding; keys that
// are not listed are ignored. Speaker numbers of the answer are never read.

#include "Foundation/Result.h"
#include "Speech/TranscriptAssembly.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

struct DeepgramWord {
    QString word;
    float start = 0;
    float end = 0;
    std::optional<float> confidence;
    QString punctuatedWord;
};

struct DeepgramAlternative {
    QString transcript;
    std::vector<DeepgramWord> words;
};

struct DeepgramChannel {
    std::vector<DeepgramAlternative> alternatives;
};

struct DeepgramResults {
    std::vector<DeepgramChannel> channels;
};

struct DeepgramResponse {
    DeepgramResults results;
};

// The error text names the path of the offending key.
Result<DeepgramResponse, QString> decodeDeepgramResponse(const QByteArray& body);

// The first alternative of the first channel: its transcript, and one segment per word (the
// punctuated word, its times and confidence, no speaker). Empty without channels or alternatives.
Transcript transcriptOf(const DeepgramResponse& response);
