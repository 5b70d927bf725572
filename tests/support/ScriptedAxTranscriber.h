#pragma once

// Transcriber double for the streaming transcriber: answers each call with the next scripted
// outcome (a result, no result, or an error), first sending the scripted progress reports and
// keeping the answers given to them. Records the samples and options of every call.

#include "Speech/ax/AxTranscribing.h"

#include <deque>
#include <functional>
#include <mutex>
#include <variant>

struct ScriptedPass {
    std::variant<std::optional<AxResult>, AxError> outcome;
    std::vector<AxProgress> reports;
    std::function<void()> during; // runs while the pass is transcribing
};

class ScriptedAxTranscriber : public AxTranscribing {
public:
    void script(ScriptedPass pass) {
        std::lock_guard lock(mutex_);
        passes_.push_back(std::move(pass));
    }

    Result<std::optional<AxResult>, AxError> transcribe(const std::vector<float>& samples,
                                                        const AxDecodingOptions& options,
                                                        ProgressCallback progress) override {
        ScriptedPass pass;
        {
            std::lock_guard lock(mutex_);
            sampleCounts_.push_back(samples.size());
            options_.push_back(options);
            if (!passes_.empty()) {
                pass = std::move(passes_.front());
                passes_.pop_front();
            }
        }
        for (const AxProgress& report : pass.reports) {
            const auto answer = progress(report);
            std::lock_guard lock(mutex_);
            answers_.push_back(answer);
        }
        if (pass.during) {
            pass.during();
        }
        if (const auto* error = std::get_if<AxError>(&pass.outcome)) {
            return fail(*error);
        }
        return std::get<std::optional<AxResult>>(pass.outcome);
    }

    std::vector<AxDecodingOptions> options() const {
        std::lock_guard lock(mutex_);
        return options_;
    }
    std::vector<size_t> sampleCounts() const {
        std::lock_guard lock(mutex_);
        return sampleCounts_;
    }
    std::vector<std::optional<bool>> answers() const {
        std::lock_guard lock(mutex_);
        return answers_;
    }

private:
    mutable std::mutex mutex_;
    std::deque<ScriptedPass> passes_;
    std::vector<AxDecodingOptions> options_;
    std::vector<size_t> sampleCounts_;
    std::vector<std::optional<bool>> answers_;
};

// A result whose one segment holds the given words, each starting at its time, with one token
// (its index plus 100) per word unless `tokens` says otherwise.
inline AxResult resultOfWords(const std::vector<std::pair<QString, float>>& words) {
    AxSegment segment;
    std::vector<AxWordTiming> timings;
    int token = 100;
    for (const auto& [text, start] : words) {
        timings.push_back(AxWordTiming{text, {token++}, start, start + 0.3f, 0.9f});
        segment.text += text;
    }
    segment.words = timings;
    AxResult result;
    result.text = segment.text;
    result.segments.push_back(segment);
    return result;
}
