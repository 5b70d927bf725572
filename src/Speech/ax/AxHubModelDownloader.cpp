/*
 * Downloads one whisper.cpp model file and puts it in a folder named after its variant and
 * repository. The names are checked first, because they become parts of a path and an address. The
 * file lands in the download base, is checked as a model there and only then moved into its
 * folder. Each branch of the completion handler calls done once, with the folder or a reason, and
 * the failures after the download remove the downloaded file.
 */
#include "Speech/ax/AxHubModelDownloader.h"

#include "Core/FileOperations.h"
#include "Models/ModelSources.h"
#include "Models/WhisperModelFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

// Accepts names such as small.en and refuses an empty name, a slash, a leading dot or a double dot
// anywhere, as in a..b.
bool isPlainName(const QString& text) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]*$"));
    return plain.match(text).hasMatch() && !text.contains(QStringLiteral(".."));
}

// A downloaded file is a whisper.cpp model only when whisper.cpp can load it; an error page is not.
bool isUsableModel(const QString& path) {
    return checkWhisperModelFile(path).ok();
}

bool isRepository(const QString& repository) {
    const QStringList parts = repository.split(u'/');
    return parts.size() == 2 && isPlainName(parts[0]) && isPlainName(parts[1]);
}

} // namespace

AxHubModelDownloader::AxHubModelDownloader(std::shared_ptr<HttpClient> httpClient, QString fileRepository)
    : httpClient_(std::move(httpClient)), fileRepository_(std::move(fileRepository)) {}

// The part from the first underscore on is left out of the file name: small.en_217MB gives
// ggml-small.en.bin. An empty result means the variant was refused.
QString AxHubModelDownloader::modelFileName(const QString& variant) {
    if (!isPlainName(variant)) {
        return {};
    }
    return QStringLiteral("ggml-") + variant.section(u'_', 0, 0) + QStringLiteral(".bin");
}

void AxHubModelDownloader::download(const QString& variant, const QString& downloadBase,
                                    const QString& repository, Progress progress, Done done) {
    const QString fileName = modelFileName(variant);
    if (fileName.isEmpty() || !isRepository(repository)) {
        done(fail(QStringLiteral("Not a model name: ") + variant));
        return;
    }
    const QString folder =
        downloadBase + QStringLiteral("/models/") + repository + QStringLiteral("/openai_whisper-") + variant;
    // The folder counts as a downloaded model once it exists, so it is made only for the whole
    // file; the file arrives beside the other downloads, where what a crash leaves is cleared.
    if (!QDir().mkpath(downloadBase)) {
        done(fail(QStringLiteral("Could not create ") + downloadBase));
        return;
    }
    // Noted before the transfer, so that a failed move removes only a folder that was not there
    // earlier.
    const bool existed = QDir(folder).exists();
    HttpRequest request;
    request.url = QUrl(ModelSources::hubFileAddress(fileRepository_, fileName));
    auto removeNewFolder = [folder, existed] {
        if (!existed) {
            QDir().rmdir(folder); // only when empty
        }
    };
    httpClient_->download(
        request, downloadBase,
        [progress](qint64 written, qint64 expected) {
            // The expected size may be unknown, and dividing by it would then give no usable
            // fraction.
            if (progress && expected > 0) {
                progress(double(written) / double(expected), false);
            }
        },
        [folder, fileName, progress, done, removeNewFolder](const HttpDownloadResult& result) {
            // No file path means the transfer failed; cancellation is tested first, so it is
            // reported as such even if an error text is present.
            if (!result.filePath) {
                if (result.response.cancelled) {
                    done(fail(QStringLiteral("Cancelled")));
                } else if (result.response.errorDescription) {
                    done(fail(*result.response.errorDescription));
                } else {
                    done(fail(QStringLiteral("The server answered %1").arg(result.response.status)));
                }
                return;
            }
            const QString target = folder + u'/' + fileName;
            if (!isUsableModel(*result.filePath)) {
                QFile::remove(*result.filePath);
                done(fail(QStringLiteral("The downloaded file is not a whisper.cpp model")));
                return;
            }
            if (!QDir().mkpath(folder)) {
                QFile::remove(*result.filePath);
                done(fail(QStringLiteral("Could not create ") + folder));
                return;
            }
            // Replaces an earlier file in one step: a failed move keeps it.
            if (const auto moved = moveItem(*result.filePath, target); !moved) {
                QFile::remove(*result.filePath);
                removeNewFolder();
                done(fail(QStringLiteral("Could not move the model to ") + target + QStringLiteral(": ") +
                          moved.error()));
                return;
            }
            // The flag is true only here, once the model is in place; a transfer that reaches 1.0
            // still reports false.
            if (progress) {
                progress(1.0, true);
            }
            done(folder);
        });
}
