#pragma once

// The CoreML speech engine's download of one model folder. The engine places the folder
// "openai_whisper-<variant>" in "models/<repository>" below `downloadBase`, reporting progress
// from any thread, and calls `done` once, from any thread, with the folder or an error text.

#include "Foundation/Result.h"

#include <QString>
#include <functional>

class AxModelDownloader {
public:
    using Progress = std::function<void(double fractionCompleted, bool finished)>;
    using Done = std::function<void(const Result<QString, QString>& folder)>;

    virtual ~AxModelDownloader() = default;
    virtual void download(const QString& variant, const QString& downloadBase, const QString& repository,
                          Progress progress, Done done) = 0;
};
