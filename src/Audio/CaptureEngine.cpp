/*
 * Keeps one record stream open on the backend and passes its chunks, converted to buffers, to a
 * handler. Starting and updating both open the new stream before the old one is taken out and
 * stopped, so a failed open leaves a running stream in place. The mutex guards the stream and
 * handler fields and is held just while they are read or swapped, not while streams are opened or
 * stopped.
 */
#include "Audio/CaptureEngine.h"

#include "Audio/SampleConverter.h"
#include "Foundation/Logging.h"

namespace {
Result<std::unique_ptr<RecordStream>, AudioBackendError>
openStream(AudioBackend& backend, const CaptureConfiguration& configuration,
           const std::shared_ptr<CaptureEngine::PcmBufferHandler>& handler) {
    RecordStreamRequest request;
    request.sampleType = AudioSampleType::float32;
    request.sampleRate = configuration.sampleRate;
    request.channels = configuration.channels;
    RecordCallbacks callbacks;
    // The callback shares ownership of the handler, so replacing handler_ cannot destroy it under
    // a running stream. Chunks that yield no buffer are dropped.
    callbacks.onChunk = [handler](const AudioChunk& chunk) {
        if (auto buffer = bufferFromChunk(chunk); buffer && *handler) {
            (*handler)(buffer);
        }
    };
    callbacks.onFailure = [](const AudioBackendError& error) {
        logError(QStringLiteral("System audio stream stopped: ") + error.description);
    };
    return backend.openRecordStream(configuration.sourceName, request, std::move(callbacks));
}
} // namespace

CaptureEngine::CaptureEngine(std::shared_ptr<AudioBackend> backend) : backend_(std::move(backend)) {}

CaptureEngine::~CaptureEngine() {
    stopCapture();
}

bool CaptureEngine::startCapture(const CaptureConfiguration& configuration, PcmBufferHandler handler) {
    auto sharedHandler = std::make_shared<PcmBufferHandler>(std::move(handler));
    auto stream = openStream(*backend_, configuration, sharedHandler);
    if (!stream) {
        logError(QStringLiteral("Failed to start the system audio stream: ") + stream.error().description);
        return false;
    }
    std::unique_ptr<RecordStream> previous;
    {
        std::lock_guard lock(mutex_);
        previous = std::move(stream_);
        stream_ = std::move(stream).value();
        handler_ = sharedHandler;
    }
    if (previous) {
        previous->stop();
    }
    return true;
}

// Moving the pointer out leaves stream_ null, so a second call, or the destructor after an
// explicit stop, finds nothing to do.
void CaptureEngine::stopCapture() {
    std::unique_ptr<RecordStream> stream;
    {
        std::lock_guard lock(mutex_);
        stream = std::move(stream_);
    }
    if (stream) {
        stream->stop();
    }
}

void CaptureEngine::update(const CaptureConfiguration& configuration) {
    std::shared_ptr<PcmBufferHandler> handler;
    {
        std::lock_guard lock(mutex_);
        if (!stream_) {
            return;
        }
        // The same handler object goes to the new stream, so the caller need not supply it again.
        handler = handler_;
    }
    auto stream = openStream(*backend_, configuration, handler);
    if (!stream) {
        Logging::error(
            {QStringLiteral("Failed to update the stream session: ") + stream.error().description});
        return;
    }
    std::unique_ptr<RecordStream> previous;
    {
        std::lock_guard lock(mutex_);
        previous = std::move(stream_);
        stream_ = std::move(stream).value();
    }
    if (previous) {
        previous->stop();
    }
}
