/*
 * Builds the multipart upload of a recording, sends it while the calling thread waits, and turns
 * the answer into a Transcript or an error text. The request builder and the answer readers do no
 * network work themselves; the client method joins them, taking the service address from the
 * settings, checking the built URL, sending, and handing the response on. JSON is parsed without
 * exceptions, so a malformed body turns into empty values instead of unwinding through the waiting
 * caller.
 */
#include "Speech/OpenAITranscription.h"

#include "Core/ShortPrefix.h"
#include "Core/WavEncoding.h"
#include "Foundation/Logging.h"
#include "Speech/BlockingHttp.h"
#include "Speech/CloudSpeechSettings.h"
#include "Speech/SegmentNumbers.h"

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

// A missing key, a null and a value of another type all give the same null string, so callers
// cannot tell them apart.
QString textOf(const json& object, const char* key) {
    if (!object.is_object()) {
        return {};
    }
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? QString::fromStdString(found->get<std::string>())
                                                       : QString();
}

// The value is read as a double and bounded before it becomes a float: 1e300 in an answer ends as
// the largest finite float, not infinity.
float numberOf(const json& object, const char* key) {
    if (!object.is_object()) {
        return 0;
    }
    const auto found = object.find(key);
    return found != object.end() && found->is_number() ? boundedSegmentNumber(found->get<double>()) : 0.0f;
}

// The "error" → "message" text of an error answer, when there is one.
QString decodeErrorMessage(const QByteArray& body) {
    // The final false turns parse exceptions off. Bad input then gives a discarded value, which is
    // not an object, so an HTML error page ends at the next check.
    const json root = json::parse(body.begin(), body.end(), nullptr, false);
    if (!root.is_object()) {
        return {};
    }
    const auto error = root.find("error");
    return error == root.end() ? QString() : textOf(*error, "message");
}

} // namespace

HttpRequest transcriptionUploadRequest(const QString& serviceAddress, const std::vector<float>& samples,
                                       const QString& language, const QString& apiKey,
                                       const QStringList& vocabulary, MultipartForm form) {
    // The form was taken by value, so the parts go into this function's own copy. A caller that
    // passes a form with a fixed boundary gets the same boundary in the header and the body.
    form.addFile(QStringLiteral("file"), QStringLiteral("audio.wav"), "audio/wav", createWAVData(samples));
    form.addField(QStringLiteral("prompt"), vocabulary.join(QStringLiteral(", ")).toUtf8());
    form.addField(QStringLiteral("language"), language.toUtf8());
    // Segment timings are available only in the verbose JSON format, so this field and
    // response_format below belong together; decodeTranscriptionAnswer reads its segments from
    // that format.
    form.addField(QStringLiteral("timestamp_granularities[]"), "segment");
    form.addField(QStringLiteral("model"), "whisper-1");
    form.addField(QStringLiteral("response_format"), "verbose_json");

    HttpRequest request;
    request.url = cloudEndpoint(serviceAddress, QStringLiteral("/v1/audio/transcriptions"),
                                {QStringLiteral("https"), QStringLiteral("http")});
    request.method = "POST";
    // The content type names the boundary that separates the parts, so it has to come from the
    // same form as the body.
    request.headers = {{"Authorization", "Bearer " + apiKey.toUtf8()}, {"Content-Type", form.contentType()}};
    request.body = form.body();
    // The request carries the key: it never follows a redirect to another host.
    request.redirects = HttpRequest::Redirects::sameOriginOnly;
    request.maximumBodyBytes = maximumSpeechAnswerBytes;
    return request;
}

// An answer such as {"text":"Hi","segments":[{"text":"Hi","start":0,"end":1.5}]} gives the text
// "Hi" and one segment from 0 to 1.5, without confidence or speaker. When the segments are missing
// or not an array, the text is still kept.
Transcript decodeTranscriptionAnswer(const QByteArray& body) {
    const json root = json::parse(body.begin(), body.end(), nullptr, false);
    Transcript transcript;
    transcript.text = textOf(root, "text");
    if (!root.is_object()) {
        return transcript;
    }
    const auto segments = root.find("segments");
    if (segments == root.end() || !segments->is_array()) {
        return transcript;
    }
    for (const json& segment : *segments) {
        transcript.segments.push_back(RecordingSegment{textOf(segment, "text"), numberOf(segment, "start"),
                                                       numberOf(segment, "end"), std::nullopt, std::nullopt});
    }
    return transcript;
}

Result<Transcript, QString> transcriptionUploadResult(const HttpResponse& response) {
    // Tested before the status, so a failed transfer is reported with its own description and not
    // as an HTTP status.
    if (response.errorDescription) {
        Logging::error({QStringLiteral("Error during upload: ") + *response.errorDescription});
        return fail(*response.errorDescription);
    }
    if (!response.isSuccess()) {
        // The body of an error answer names the reason (a wrong key, a file too large); the log
        // and the alert show its start.
        const QString reason = shortPrefix(decodeErrorMessage(response.body));
        // Status 401 with the message "bad key" reads "HTTP status 401: bad key"; without a
        // readable message it is just "HTTP status 401". The reason is inserted last, so a percent
        // sign followed by a digit inside it is not taken for a placeholder.
        const QString error = reason.isEmpty()
                                  ? QStringLiteral("HTTP status %1").arg(response.status)
                                  : QStringLiteral("HTTP status %1: %2").arg(response.status).arg(reason);
        Logging::error({QStringLiteral("Error during upload: ") + error});
        return fail(error);
    }
    return decodeTranscriptionAnswer(response.body);
}

HttpUploadSpeechClient::HttpUploadSpeechClient(std::shared_ptr<HttpClient> client)
    : client_(std::move(client)) {}

Result<Transcript, QString>
HttpUploadSpeechClient::transcribeAudioSamplesOpenAI(const std::vector<float>& samples,
                                                     const QString& language, bool /*diarize*/,
                                                     const QString& apiKey, const QStringList& vocabulary) {
    const HttpRequest request = transcriptionUploadRequest(
        CloudSpeechSettings::transcriptionServiceAddress.read(), samples, language, apiKey, vocabulary);
    // An unusable address ends here, before anything is sent.
    if (!request.url.isValid()) {
        return fail(QStringLiteral("InvalidURL: the transcription service address is not usable"));
    }
    return transcriptionUploadResult(sendAndWait(client_, request));
}
