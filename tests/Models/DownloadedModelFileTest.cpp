// The structure checks a downloaded language-model (GGUF) or speech-detector (ONNX) file passes
// before it takes a model's place: the real files pass, the same files cut off anywhere do not.

#include "Models/GgufModelFile.h"
#include "Models/OnnxModelFile.h"
#include "support/GgufFiles.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

#include <QBuffer>
#include <QDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The file is read on the first call and kept in the static, so the tests share one copy. The
// cases cut it with left(), which returns a new array and leaves this one whole.
const QByteArray& storiesModel() {
    static const QByteArray bytes = TestFiles::readFile(QStringLiteral(PARLAVINETTO_STORIES_MODEL));
    return bytes;
}

const QByteArray& speechDetector() {
    static const QByteArray bytes = TestFiles::readFile(QStringLiteral(PARLAVINETTO_SILERO_VAD_MODEL));
    return bytes;
}

struct Case {
    const char* description;
    QByteArray bytes;
    std::optional<QString> error; // the start of the error; none when the file passes
};

// Writes the bytes of each case to the same path in the test home, runs the check on it and
// compares the outcome. The check is passed in as a function, so the GGUF and the ONNX tests share
// this loop.
void expectChecks(const std::function<Result<void, QString>(const QString&)>& check,
                  const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        const QString path = QDir(TestEnvironment::home()).filePath(QStringLiteral("model.file"));
        TestFiles::writeFile(path, c.bytes);
        const auto checked = check(path);
        EXPECT_EQ(checked.ok(), !c.error.has_value());
        // error() is read only when the check failed as expected. A file that wrongly passed has
        // already been reported by the line above.
        if (c.error && !checked.ok()) {
            EXPECT_TRUE(checked.error().startsWith(*c.error)) << checked.error().toStdString();
        }
    }
}

TEST(GgufModelFile, AWholeFilePassesAndACutOneDoesNot) {
    // Without bytes the cuts below would mean nothing: size - 1 would be -1, for which left()
    // returns the array uncut.
    ASSERT_FALSE(storiesModel().isEmpty());
    const qsizetype size = storiesModel().size();
    // The expected errors are prefixes. For the real model they stop at the opening quote of the
    // tensor's name, since that name depends on where the cut falls; the generated one-tensor
    // files can name "weights" in full.
    expectChecks(
        checkGgufModelFile,
        {
            {"the whole file", storiesModel(), std::nullopt},
            {"one byte short", storiesModel().left(size - 1),
             QStringLiteral("the file ends in the tensor \"")},
            {"cut in half", storiesModel().left(size / 2), QStringLiteral("the file ends in the tensor \"")},
            {"cut in the metadata", storiesModel().left(200),
             QStringLiteral("the file ends in its metadata")},
            {"only the signature", QByteArray("GGUF"), QStringLiteral("the file ends in its header")},
            {"a dimension of 0", GgufFiles::oneTensor(4, "general.alignment", 0),
             QStringLiteral("the tensor \"weights\" has a size of 0")},
            {"an empty file", QByteArray(), QStringLiteral("the file ends in its header")},
            {"one small tensor", GgufFiles::oneTensor(4), std::nullopt},
            {"one small tensor cut short", GgufFiles::oneTensor(4).chopped(2),
             QStringLiteral("the file ends in the tensor \"weights\"")},
            // ggml's reader would stop the whole process on this one.
            {"a key without a name", GgufFiles::oneTensor(4, ""),
             QStringLiteral("its metadata holds a key without a name")},
            {"an alignment that is a 64-bit float", GgufFiles::oneTensor(12),
             QStringLiteral("its alignment is not a 32-bit power of 2")},
        });
}

TEST(OnnxModelFile, AWholeFilePassesAndACutOneDoesNot) {
    ASSERT_FALSE(speechDetector().isEmpty());
    const qsizetype size = speechDetector().size();
    // The cast picks one signature, because a std::function cannot be built from the bare name of
    // an overloaded function. Among the cases, the cut after 2 bytes ends between two fields, so
    // the expected error is the missing graph and not a field that was cut.
    expectChecks(
        static_cast<Result<void, QString> (*)(const QString&)>(checkOnnxModelFile),
        {
            {"the whole file", speechDetector(), std::nullopt},
            {"one byte short", speechDetector().left(size - 1), QStringLiteral("the file ends in field ")},
            {"cut in half", speechDetector().left(size / 2), QStringLiteral("the file ends in field 7")},
            {"only the IR version", speechDetector().left(2), QStringLiteral("no graph")},
            {"a web page", QByteArray("<!DOCTYPE html><html></html>"), QStringLiteral("")},
            {"an empty file", QByteArray(), QStringLiteral("no IR version")},
        });
}

} // namespace
