#pragma once

// The audio of the one dictation in progress: the microphone (and, when the active mode asks,
// the system's audio output), every converted sample of both streams, the energy steps and level
// samples for the recording window, the recording's folder with its output.wav checkpoints, and
// output muting while recording.
//
// Start, stop and cancel run on the main thread. Samples arrive on the sound server's thread and
// are appended under a lock; the main thread reads copies. When the microphone stream ends on
// its own during a recording (the device or the sound server went away), the capture stops,
// what was recorded stays, and microphoneCaptureEnded tells the owner of the dictation.

#include "Audio/AudioManager.h"
#include "Audio/CoreAudioManager.h"
#include "Audio/EnergyChunk.h"
#include "Audio/OutputMuter.h"
#include "Audio/PcmBuffer.h"
#include "Audio/RecorderError.h"
#include "Audio/SampleConverter.h"
#include "Audio/ScreenRecorder.h"
#include "Audio/WavCheckpointWriter.h"
#include "Platform/MainQueue.h"
#include "Platform/UserDefaults.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace RecorderSettings {
inline const DefaultsKey<bool> adjustInputVolume{"adjustInputVolume", true};
inline const DefaultsKey<bool> adjustOutputVolume{"adjustOutputVolume", false};
inline const DefaultsKey<bool> useAudioEngine{"useAudioEngine", true};
} // namespace RecorderSettings

inline constexpr int64_t recorderSampleRate = 16000;
// output.wav grows about once a second while recording, so a kill loses at most that much.
inline constexpr int64_t wavCheckpointIntervalMs = 1000;
// How far (in samples) the system audio may fall behind the microphone before a checkpoint
// writes the microphone alone.
inline constexpr int64_t checkpointStreamLagSamples = 2 * recorderSampleRate;
inline constexpr int64_t cancelConfirmationThresholdMs = 30000;

class Recorder : public QObject {
    Q_OBJECT
public:
    using BufferCallback = std::function<void(const std::vector<float>& samples, const PcmBufferPtr& buffer)>;
    using Clock = std::function<int64_t()>;
    // Whether the active mode records the system's audio; asked at every start and checkpoint.
    using SystemAudioSwitch = std::function<bool()>;
    using Acknowledge = std::function<void()>;
    using OnChunk =
        std::function<void(const std::vector<float>& samples, EnergyChunkRunType run, const Acknowledge&)>;

    Recorder(SystemAudioSwitch usesSystemAudio, AudioManager& audioManager,
             std::shared_ptr<AudioBackend> backend, Clock clock = {}, QObject* parent = nullptr);
    ~Recorder() override;

    void reset();
    void setMicrophoneBufferCallback(BufferCallback callback);
    void setSystemBufferCallback(BufferCallback callback);
    void setMixedBufferCallback(BufferCallback callback);
    std::vector<PcmBufferPtr> getMicrophoneBufferData() const;
    // Hands `callback` every microphone buffer recorded so far, then makes it the microphone
    // callback: each buffer reaches it once, in order, none lost in between (a live stream that
    // starts after the recording). Its calls for the earlier buffers run under the recorder's
    // lock, so it must not call back into the recorder.
    void forwardMicrophoneBuffers(BufferCallback callback);

    // Feeds a whole file through the microphone path: the file's 16 kHz mono samples in a new
    // recording folder, or the reason (for the user) why it cannot be read whole or holds no
    // audio, and then no folder is made. Any thread: the file is read and converted chunk by chunk on the calling
    // thread; the reset and the new folder are made on the main thread, which the call waits for.
    Result<std::vector<float>, QString> processAudioFile(const QString& path);

    Result<void, RecorderError> startRecording();
    // Waits 250 ms for the last buffers, stops every capture, then calls `done` on the main thread.
    void stopRecording(std::function<void()> done = {});
    void cancelRecording();

    // One energy step (no wait); `updateEnergyChunks` also waits 50 ms before calling `done`.
    void energyStep();
    void updateEnergyChunks(std::function<void()> done);
    void commitEnergyChunks(bool forceCommit, const OnChunk& onChunk);
    std::vector<float> mixedSamples(float fromSecond) const;

    // Recording folder and output.wav. The file is created at the start and grows at each
    // checkpoint, off the main thread; writeWavFile completes it with the whole recording (from
    // any thread) and its outcome says whether all of it reached the disk, or why not.
    std::optional<QString> createRecordingFolder();
    void writeWavFileIfNeeded();
    WavCheckpointWriter::Outcome writeWavFile(std::vector<float> samples);
    // Writes the output.wav files whose final write failed (kept in memory) again; the future holds
    // the paths that are complete now. Any thread.
    std::shared_future<std::vector<QString>> retryUnsavedAudio() { return wavWriter_.retryUnfinished(); }
    // The output.wav files whose final write has not succeeded yet (waits for the writer).
    std::vector<QString> unsavedAudioPaths() { return wavWriter_.unfinishedPaths(); }
    std::optional<QString> getWavFileURL() const;
    std::optional<QString> activeRecordingFolderURL() const;

    // Data path (public for the capture callbacks and tests).
    void processMicrophoneSampleBuffer(const AudioChunk& chunk);
    void processSystemBuffer(const PcmBufferPtr& buffer);
    PcmBufferPtr resampleToRecordingFormat(const PcmBufferPtr& buffer);

    // Copies of the stream arrays.
    std::vector<float> microphoneFloatData() const;
    std::vector<float> systemFloatData() const;
    // Takes the system samples appended since the last take.
    std::vector<float> takeSystemFloatDataBuffer();

    const std::vector<EnergyChunk>& microphoneEnergyChunks() const { return microphoneEnergyChunks_; }
    const std::vector<EnergyChunk>& systemEnergyChunks() const { return systemEnergyChunks_; }
    const std::vector<int64_t>& reducedSamples() const { return reducedSamples_; }
    bool hasScreenRecorder() const { return screenRecorder_ != nullptr; }

Q_SIGNALS:
    void microphoneEnergyChunksChanged();
    void systemEnergyChunksChanged();
    void reducedSamplesChanged();
    // The microphone stopped delivering during a recording; `soundServerGone` tells whether the
    // sound server went away (else the device did). Main thread.
    void microphoneCaptureEnded(bool soundServerGone, const QString& reason);
    // Writing output.wav started to fail (`error` says why), or succeeds again (`error` empty).
    // Main thread.
    void audioWriteProblemChanged(const QString& error);

private:
    Result<void, RecorderError> startMicrophoneCapture();
    Result<void, RecorderError> startCaptureSession();
    void tearDownCapture();
    // Appends what the converter still holds to the microphone samples, then drops the converter.
    void flushConverter();
    void stopSystemAudio();
    void microphoneStreamEnded(const AudioBackendError& error);
    // Stops every capture of the recording, drops pending checkpoints and gives the output its
    // volume back; the end of both a stop and a cancel.
    void endCapture();
    std::vector<float> processConvertedBuffer(const PcmBufferPtr& buffer);
    // The level bars of the latest samples, for the wave view (posted to the main thread).
    void publishLevels(const std::vector<float>& samples);
    // Appends converted microphone samples (and their buffer), hands them to the microphone
    // callback and writes a checkpoint when one is due; any thread. A buffer without samples is
    // dropped: the callback only ever gets audio.
    void appendMicrophoneSamples(const std::vector<float>& samples, const PcmBufferPtr& buffer);
    // Appends the samples and hands them to the callback, without a checkpoint.
    void keepMicrophoneSamples(const std::vector<float>& samples, const PcmBufferPtr& buffer);
    // What the next checkpoint appends (on the writer's thread).
    WavCheckpointSamples checkpointSamples(const QString& writtenPath, std::size_t writtenCount);
    int64_t now() const;

    SystemAudioSwitch usesSystemAudio_;
    AudioManager& audioManager_;
    std::shared_ptr<AudioBackend> backend_;
    Clock clock_;
    CoreAudioManager coreAudioManager_;
    std::unique_ptr<ScreenRecorder> screenRecorder_;
    std::unique_ptr<RecordStream> captureSession_;
    uint64_t captureSessionStarts_ = 0; // tells a late end of an earlier session from the current one
    OutputMuter outputMuter_;

    // Guarded by mutex_: written on capture threads.
    mutable std::mutex mutex_;
    BufferCallback microphoneBufferCallback_;
    BufferCallback systemBufferCallback_;
    BufferCallback mixedBufferCallback_;
    std::vector<PcmBufferPtr> microphoneBufferData_;
    std::unique_ptr<SampleConverter> audioConverter_;
    std::vector<float> microphoneFloatData_;
    std::vector<float> systemFloatData_;
    std::vector<float> systemFloatDataBuffer_;
    std::optional<QString> activeRecordingFolderURL_;
    int64_t lastWriteWavFileTimestamp_ = 0;

    // Main thread only.
    std::vector<EnergyChunk> microphoneEnergyChunks_;
    std::vector<EnergyChunk> systemEnergyChunks_;
    std::vector<int64_t> reducedSamples_;
    int64_t microphoneLastRunTimestamp_ = 0;
    int64_t systemLastRunTimestamp_ = 0;
    QTimer stopDelay_;
    QTimer energyDelay_;

    // Last, so that it goes first and finishes its writes while the samples are still here.
    WavCheckpointWriter wavWriter_{[this](const QString& writtenPath, std::size_t writtenCount) {
                                       return checkpointSamples(writtenPath, writtenCount);
                                   },
                                   [this](const std::optional<QString>& error) {
                                       MainQueue::async(this, [this, error] {
                                           Q_EMIT audioWriteProblemChanged(error.value_or(QString()));
                                       });
                                   }};
};
