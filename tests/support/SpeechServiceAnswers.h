#pragma once

// What the fixtures of the speech service answer, in the service's own forms: the JSON of a
// pre-recorded request (one word whose punctuated form is the whole transcript) and one result
// message of a live stream.

#include <QByteArray>
#include <QString>

namespace SpeechServiceAnswers {

inline QByteArray prerecorded(const QByteArray& transcript) {
    return R"({"results":{"channels":[{"alternatives":[{"transcript":")" + transcript +
           R"(","words":[{"word":"x","start":0.3,"end":1.2,"punctuated_word":")" + transcript +
           R"("}]}]}]}})";
}

inline QString streamResult(const QString& transcript, bool isFinal) {
    return QStringLiteral(R"({"type":"Results","channel":{"alternatives":[{"transcript":"%1","words":[)"
                          R"({"punctuated_word":"%1","start":0.3,"end":1.2}]}]},"is_final":%2})")
        .arg(transcript, isFinal ? QStringLiteral("true") : QStringLiteral("false"));
}

} // namespace SpeechServiceAnswers
