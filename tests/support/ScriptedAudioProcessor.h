/*
 * Stands in for a live audio source. Samples, energies and delivered buffers are independent of
 * each other: deliver passes its buffer to the callback without adding to the recorded samples, so
 * a test sets each one it needs. refusePermission and failStart take no lock and belong in the
 * setup, before another thread uses the object.
 */
#pragma once

// Audio-processor double: samples and energies set by the test, live capture that records its
// start and stop and can be told to fail or to refuse permission. `deliver` plays a buffer
// through the installed callback.

#include "Speech/ax/AxAudioProcessing.h"

#include <mutex>
#include <vector>

class ScriptedAudioProcessor : public AxAudioProcessing {
public:
    void setSamples(size_t count) {
        std::lock_guard lock(mutex_);
        // Replaces the earlier samples with silence; just their number varies.
        samples_.assign(count, 0.0f);
    }
    void setEnergy(std::vector<float> energy) {
        std::lock_guard lock(mutex_);
        energy_ = std::move(energy);
    }
    void refusePermission() { permission_ = false; }
    void failStart(AxError error) { startError_ = std::move(error); }
    void deliver(const std::vector<float>& samples) {
        // The callback is copied under the lock and called outside it, because it may call back
        // into methods such as recordedSamples, which would deadlock on the same mutex.
        BufferCallback callback;
        {
            std::lock_guard lock(mutex_);
            callback = callback_;
        }
        if (callback) {
            callback(samples);
        }
    }
    int starts() const {
        std::lock_guard lock(mutex_);
        return starts_;
    }
    int stops() const {
        std::lock_guard lock(mutex_);
        return stops_;
    }

    bool requestRecordPermission() override { return permission_; }
    std::vector<float> recordedSamples() const override {
        std::lock_guard lock(mutex_);
        return samples_;
    }
    // Ignored, so the samples stay as the test set them.
    void discardSamples(int) override {}
    std::vector<float> recentRelativeEnergy() const override {
        std::lock_guard lock(mutex_);
        return energy_;
    }
    qint64 relativeEnergyWindow() const override { return 20; }
    void setRelativeEnergyWindow(qint64) override {}
    Result<void, AxError> startLiveCapture(const std::optional<QString>&, BufferCallback callback) override {
        std::lock_guard lock(mutex_);
        // Failed attempts count as well. A scripted error stays in force for later starts and
        // leaves the callback as it was.
        ++starts_;
        if (startError_) {
            return fail(*startError_);
        }
        callback_ = std::move(callback);
        return {};
    }
    void pauseCapture() override {}
    void stopCapture() override {
        // The callback stays installed, so deliver still reaches it after a stop.
        std::lock_guard lock(mutex_);
        ++stops_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<float> samples_;
    std::vector<float> energy_;
    bool permission_ = true;
    std::optional<AxError> startError_;
    BufferCallback callback_;
    int starts_ = 0;
    int stops_ = 0;
};

// Relative energies for setEnergy: quiet (0.1) everywhere but at the `loud` entries.
inline std::vector<float> speechAt(size_t size, const std::vector<size_t>& loud, float level = 0.9f) {
    // Every index in `loud` must be below size. For example, size 4 with loud entries 1 and 2
    // gives 0.1, 0.9, 0.9, 0.1.
    std::vector<float> energy(size, 0.1f);
    for (size_t index : loud) {
        energy[index] = level;
    }
    return energy;
}
