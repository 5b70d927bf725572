#pragma once

// Downloads of the on-device streaming engine's models: the folder of a Whisper variant gets the
// whisper.cpp model file of that variant ("ggml-<variant>.bin", without the suffix after "_",
// which names a packaging of the same weights) from the model hub's whisper.cpp repository.
// Main thread only; the HTTP client calls back there.

#include "Models/AxModelDownloader.h"
#include "Platform/HttpClient.h"

#include <memory>

class AxHubModelDownloader final : public AxModelDownloader {
public:
    explicit AxHubModelDownloader(std::shared_ptr<HttpClient> httpClient,
                                  QString fileRepository = QStringLiteral("ggerganov/whisper.cpp"));

    // The whisper.cpp file name of a variant; empty when the variant is not a plain name.
    static QString modelFileName(const QString& variant);

    void download(const QString& variant, const QString& downloadBase, const QString& repository,
                  Progress progress, Done done) override;

private:
    std::shared_ptr<HttpClient> httpClient_;
    QString fileRepository_;
};
