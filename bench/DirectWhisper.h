#pragma once

// whisper_full with the parameters WhisperContext sets, nothing around it: the baseline of the
// benchmarks that run the program's recognition. The parameters keep no_context false, so a
// later call carries the previous call's text as its prompt, as the program's context does.

#include <QString>
#include <QtGlobal>
#include <vector>

struct whisper_context;

class DirectWhisper {
public:
    explicit DirectWhisper(const QString& path);
    ~DirectWhisper();
    DirectWhisper(const DirectWhisper&) = delete;
    DirectWhisper& operator=(const DirectWhisper&) = delete;

    bool ok() const { return context_ != nullptr; }
    bool transcribe(const std::vector<float>& samples);

private:
    whisper_context* context_;
    qint64 modelFileBytes_;
};
