/*
 * Sends a whole recording to the speech service in one request and waits for the answer. The
 * options travel in the URL's query and the audio in the body, so prerecordedRequest has to settle
 * both before the client method checks the URL and sends. prerecordedResult then sorts the
 * response in a fixed order: transport error, status, decoding. Each failure becomes a text in the
 * Result.
 */
#include "Speech/PrerecordedTranscription.h"

#include "Core/ShortPrefix.h"
#include "Core/WavEncoding.h"
#include "Foundation/Logging.h"
#include "Speech/BlockingHttp.h"
#include "Speech/CloudSpeechSettings.h"
#include "Speech/DeepgramResponse.h"

#include <QStringDecoder>
#include <chrono>

namespace {

const QByteArray rawAudioType = "audio/raw;encoding=signed-integer;bits=16;rate=16000;channels=1";

// Gives the text only if the bytes are entirely valid UTF-8. The stateless flag makes a character
// cut off at the end count as an error instead of being held back for a later call.
std::optional<QString> utf8Text(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion runs when the decoder's result is turned into a QString, so hasError can be
    // asked only after this line.
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

} // namespace

HttpRequest prerecordedRequest(const QString& serviceAddress, const std::vector<float>& samples,
                               const QString& language, bool diarize, const std::optional<QString>& model,
                               const QStringList& keywords, const QString& apiKey) {
    // A list of pairs and not a map, because the order is kept and a name may repeat: the keywords
    // "Qt" and "WAV" become two separate "keywords" items.
    QList<QPair<QString, QString>> items{
        {QStringLiteral("encoding"), QStringLiteral("linear16")},
        {QStringLiteral("punctuate"), QStringLiteral("true")},
        {QStringLiteral("paragraphs"), QStringLiteral("true")},
        {QStringLiteral("numerals"), QStringLiteral("true")},
        {QStringLiteral("smart_format"), QStringLiteral("true")},
        {QStringLiteral("language"), language},
    };
    // Without diarization the item is left out, not sent as "false". The model is likewise named
    // only when the caller chose one.
    if (diarize) {
        items.append({QStringLiteral("diarize"), QStringLiteral("true")});
    }
    if (model) {
        items.append({QStringLiteral("model"), *model});
    }
    for (const QString& keyword : keywords) {
        items.append({QStringLiteral("keywords"), keyword});
    }

    HttpRequest request;
    request.url = cloudEndpoint(serviceAddress, QStringLiteral("/v1/listen"),
                                {QStringLiteral("https"), QStringLiteral("http")});
    // An invalid URL stays as it is, for the caller's isValid check to find. The query is already
    // encoded, hence the strict mode, which does not try to repair it.
    if (request.url.isValid()) {
        request.url.setQuery(encodedQuery(items), QUrl::StrictMode);
    }
    request.method = "POST";
    request.headers = {{"Authorization", "Token " + apiKey.toUtf8()}, {"Content-Type", rawAudioType}};
    request.body = createWAVData(samples);
    request.timeout = std::chrono::seconds(60);
    // The request carries the key: it never follows a redirect to another host.
    request.redirects = HttpRequest::Redirects::sameOriginOnly;
    request.maximumBodyBytes = maximumSpeechAnswerBytes;
    return request;
}

Result<Transcript, QString> prerecordedResult(const HttpResponse& response) {
    if (response.errorDescription) {
        return fail(*response.errorDescription);
    }
    // Stricter than a test for any 2xx status: a 204, for example, is an error here and is not
    // passed to the decoder.
    if (response.status != 200) {
        // An error answer names its reason; only its start goes to the log and the alert.
        const std::optional<QString> body = utf8Text(response.body);
        // The fallback texts below stand in only for a body that is not valid UTF-8. An empty body
        // decodes, so it does not bring them up.
        const std::optional<QString> start = body ? std::optional<QString>(shortPrefix(*body)) : std::nullopt;
        Logging::error({QStringLiteral("Error response: ") + start.value_or(QStringLiteral("No response"))});
        return fail(QStringLiteral("DeepgramAPI error %1: %2")
                        .arg(response.status)
                        .arg(start.value_or(QStringLiteral("Unknown error"))));
    }
    // The answer holds the user's words: the log gets its size only.
    Logging::debug({QStringLiteral("Raw JSON response: %1 bytes").arg(response.body.size())});
    auto decoded = decodeDeepgramResponse(response.body);
    if (!decoded) {
        Logging::error({QStringLiteral("Decoding error: ") + decoded.error()});
        return fail(QStringLiteral("Decoding error: ") + decoded.error());
    }
    return transcriptOf(decoded.value());
}

HttpPrerecordedSpeechClient::HttpPrerecordedSpeechClient(std::shared_ptr<HttpClient> client)
    : client_(std::move(client)) {}

Result<Transcript, QString> HttpPrerecordedSpeechClient::transcribeAudioSamplesDeepgram(
    const std::vector<float>& samples, const QString& language, bool diarize,
    const std::optional<QString>& model, const QStringList& keywords, const QString& apiKey) {
    const HttpRequest request = prerecordedRequest(CloudSpeechSettings::speechServiceAddress.read(), samples,
                                                   language, diarize, model, keywords, apiKey);
    // Checked before sending, so an unusable address costs no request and no waiting.
    if (!request.url.isValid()) {
        return fail(QStringLiteral("InvalidURL: the speech service address is not usable"));
    }
    return prerecordedResult(sendAndWait(client_, request));
}
