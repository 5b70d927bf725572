#pragma once

// The application's side of the speech-detection engine: owns one engine handle and offers
// speech detection and trimming over 16 kHz float samples, and WAV reading and writing. It only
// finds speech; it does not tell speakers apart. Synchronous, one call at a time.

#include "Foundation/Result.h"
#include "Speech/vad/ParladiarizeConfig.h"
#include "Speech/vad/vad.h"

#include <QString>
#include <memory>
#include <vector>

class Parladiarize {
public:
    struct Timestamp {
        float start = 0; // first sample
        float end = 0;   // one past the last sample
        bool operator==(const Timestamp&) const = default;
    };

    // `configPath` names a JSON configuration file (JSON text is accepted too).
    static Result<std::unique_ptr<Parladiarize>, ParladiarizeError> create(const QString& configPath);
    static Result<std::unique_ptr<Parladiarize>, ParladiarizeError> create(const ParladiarizeConfig& config);

    explicit Parladiarize(VadHandle* handle);
    virtual ~Parladiarize();
    Parladiarize(const Parladiarize&) = delete;
    Parladiarize& operator=(const Parladiarize&) = delete;

    // Empty when the file cannot be read.
    virtual std::vector<float> readWav(const QString& path);
    // 1 written, 0 failed; one-channel 32-bit float at the configured sample rate.
    virtual int32_t writeWav(const QString& path, const std::vector<float>& samples);
    virtual std::vector<Timestamp> speechTimestamps(const std::vector<float>& samples);
    // The samples of each timestamp widened by padMs on both sides, concatenated in order.
    virtual std::vector<float> extractSpeech(const std::vector<float>& samples,
                                             const std::vector<Timestamp>& timestamps, int padMs = 32);

    int samplerate = 16000;

private:
    struct HandleDeleter {
        void operator()(VadHandle* handle) const { vad_free(handle); }
    };
    std::unique_ptr<VadHandle, HandleDeleter> handle;
};
