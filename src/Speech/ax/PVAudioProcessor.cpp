/*
 * Feeds the streaming engine from the recorder and keeps an energy history per buffer.
 * startLiveCapture installs a handler on the recorder through the main queue; from then on each
 * buffer goes to handleBuffer, which measures it against recent history, appends the entry and
 * passes the samples to the engine's callback. The getters copy from the history under the same
 * mutex, so they can be called from other threads. Methods ending in Locked expect the caller to
 * hold that mutex.
 */
#include "Speech/ax/PVAudioProcessor.h"

#include "Foundation/Logging.h"
#include "Platform/MainQueue.h"
#include "Speech/ax/AxEnergy.h"

#include <QThreadPool>
#include <algorithm>
#include <future>
#include <limits>

namespace {

// Copies one member of the newest entries, oldest first: with 500 entries and a limit of 300,
// those at index 200 to 499. Shorter lists are returned whole. The caller holds the mutex.
std::vector<float> field(const std::vector<AudioEnergyEntry>& entries, size_t last,
                         float AudioEnergyEntry::*member) {
    const size_t count = std::min(last, entries.size());
    std::vector<float> values;
    values.reserve(count);
    for (size_t i = entries.size() - count; i < entries.size(); ++i) {
        values.push_back(entries[i].*member);
    }
    return values;
}

} // namespace

PVAudioProcessor::PVAudioProcessor(Recorder* recorder, StreamType streamType)
    : recorder_(recorder), streamType_(streamType) {}

// The reference is valid only while the mutex is held, as a later buffer may reallocate the list.
const std::vector<AudioEnergyEntry>& PVAudioProcessor::streamEnergyLocked() const {
    return streamType_ == StreamType::system ? sAudioEnergy_ : mAudioEnergy_;
}

std::vector<AudioEnergyEntry> PVAudioProcessor::streamEnergy() const {
    std::lock_guard lock(mutex_);
    return streamEnergyLocked();
}

std::vector<float> PVAudioProcessor::recentRelativeEnergy() const {
    std::lock_guard lock(mutex_);
    return field(streamEnergyLocked(), recentEnergyCount, &AudioEnergyEntry::rel);
}

std::vector<float> PVAudioProcessor::recentAverageEnergy() const {
    std::lock_guard lock(mutex_);
    return field(streamEnergyLocked(), recentEnergyCount, &AudioEnergyEntry::avg);
}

// Reads the microphone list whatever the stream type. handleBuffer fills only the list of its own
// stream, so for a system processor this is empty.
std::vector<float> PVAudioProcessor::mRelativeEnergy() const {
    std::lock_guard lock(mutex_);
    return field(mAudioEnergy_, mAudioEnergy_.size(), &AudioEnergyEntry::rel);
}

std::vector<float> PVAudioProcessor::sRelativeEnergy() const {
    std::lock_guard lock(mutex_);
    return field(sAudioEnergy_, sAudioEnergy_.size(), &AudioEnergyEntry::rel);
}

std::vector<float> PVAudioProcessor::recordedSamples() const {
    if (!recorder_) {
        return {};
    }
    return streamType_ == StreamType::system ? recorder_->systemFloatData()
                                             : recorder_->microphoneFloatData();
}

void PVAudioProcessor::discardSamples(int) {}

qint64 PVAudioProcessor::relativeEnergyWindow() const {
    std::lock_guard lock(mutex_);
    return relativeEnergyWindow_;
}

void PVAudioProcessor::setRelativeEnergyWindow(qint64 window) {
    std::lock_guard lock(mutex_);
    relativeEnergyWindow_ = window;
}

Result<void, AxError> PVAudioProcessor::startLiveCapture(const std::optional<QString>&,
                                                         BufferCallback callback) {
    // A missing callback is logged but still reported as success, so the caller can't tell from
    // the result that nothing was started.
    if (!callback) {
        logError(QStringLiteral("Recording callback not defined, returning"));
        return {};
    }
    std::shared_ptr<PVAudioProcessor> self = shared_from_this();
    // The work waits for the main queue, so it runs on a pool thread; waiting on the main thread
    // would block the very task it waits for.
    QThreadPool::globalInstance()->start([self, callback = std::move(callback)]() mutable {
        const StreamType stream = self->streamType_;
        QPointer<Recorder> recorder = self->recorder_;
        std::promise<void> installed;
        auto done = installed.get_future();
        // The promise is captured by reference, which holds only because the pool thread waits
        // below until it is set.
        MainQueue::async([self, stream, recorder, &installed] {
            if (recorder) {
                auto handler = [self](const std::vector<float>& samples, const PcmBufferPtr&) {
                    self->handleBuffer(samples);
                };
                if (stream == StreamType::system) {
                    recorder->setSystemBufferCallback(handler);
                } else {
                    recorder->setMicrophoneBufferCallback(handler);
                }
            }
            // Set even when the recorder is gone, or the pool thread would wait forever.
            installed.set_value();
        });
        done.wait();
        // The callback is stored only after the handler is installed, so buffers arriving in
        // between are measured but not passed on.
        std::lock_guard lock(self->mutex_);
        self->audioBufferCallback_ = std::move(callback);
    });
    return {};
}

void PVAudioProcessor::handleBuffer(const std::vector<float>& samples) {
    BufferCallback callback;
    {
        std::lock_guard lock(mutex_);
        const AudioEnergyEntry entry = measureEnergyLocked(samples);
        (streamType_ == StreamType::system ? sAudioEnergy_ : mAudioEnergy_).push_back(entry);
        // Copied so that it can run without the lock: the mutex is not recursive, and a callback
        // asking for recentRelativeEnergy would deadlock. The new entry is already in the list by
        // then.
        callback = audioBufferCallback_;
    }
    if (callback) {
        callback(samples);
    }
}

AudioEnergyEntry PVAudioProcessor::measureEnergy(const std::vector<float>& samples) const {
    std::lock_guard lock(mutex_);
    return measureEnergyLocked(samples);
}

AudioEnergyEntry PVAudioProcessor::measureEnergyLocked(const std::vector<float>& samples) const {
    const auto& entries = streamEnergyLocked();
    // The reference is the lowest average among up to 20 preceding buffers, the current one not
    // included: 0.03, 0.01 and 0.02 give 0.01. With no history it stays infinite.
    float reference = std::numeric_limits<float>::infinity();
    const size_t count = std::min(size_t(energyReferenceWindow), entries.size());
    for (size_t i = entries.size() - count; i < entries.size(); ++i) {
        reference = std::min(reference, entries[i].avg);
    }
    const float rel = AxEnergy::calculateRelativeEnergy(samples, reference);
    const AxBufferEnergy energy = AxEnergy::calculateEnergy(samples);
    return {rel, energy.avg, energy.max, energy.min};
}

void PVAudioProcessor::pauseCapture() {}

void PVAudioProcessor::stopCapture() {
    // The task captures the recorder pointer and not the processor, so it works after the
    // processor is gone, and it checks again on the main thread whether the recorder still exists.
    QPointer<Recorder> recorder = recorder_;
    MainQueue::async([recorder] {
        if (recorder) {
            recorder->stopRecording();
        }
    });
}
