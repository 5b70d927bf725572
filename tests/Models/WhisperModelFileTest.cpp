// whisper.cpp model files that whisper.cpp itself would abort on, crash in or read past: each is
// refused before whisper.cpp sees it, so loading fails ("could not load the model") and the
// process lives. Well-formed files of other shapes and weight types still load and run.

#include "Models/WhisperModelFile.h"

#include "Speech/WhisperContext.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"
#include "support/WhisperModelFixture.h"

#include <QBuffer>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>

namespace {

constexpr int32_t magic = 0x67676d6c;

// Lays the values out as consecutive four-byte integers in the machine's own byte order, so
// ints({80, 201}) is 8 bytes long. The hand-built headers and the patches both go through it.
QByteArray ints(std::initializer_list<int32_t> values) {
    QByteArray bytes;
    for (const int32_t value : values) {
        bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    return bytes;
}

// Writes a fixture model to one fixed path and reads it back, so a later call replaces the file
// but not the bytes already returned. A failed write or open gives an empty array.
QByteArray fixtureBytes(const WhisperModelShape& shape = {}) {
    const QString path = TestEnvironment::home() + QStringLiteral("/fixture.bin");
    if (!WhisperModelFixture::write(path, shape)) {
        return {};
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Where the fixture's tensor table starts: after the header, the mel filters and the vocabulary.
qsizetype tensorTableOffset(const QByteArray& bytes) {
    // Twelve header integers, two filter sizes and 80 by 201 floats: 48 + 8 + 64320 = 64376 bytes.
    // The sum holds for filters of that size and for no other.
    qsizetype at = 12 * 4 + 8 + 80 * 201 * 4;
    int32_t tokens = 0;
    std::memcpy(&tokens, bytes.constData() + at, 4);
    at += 4;
    for (int32_t i = 0; i < tokens; ++i) {
        uint32_t length = 0;
        // Copied rather than read through a cast pointer: tokens differ in length, so a length
        // field need not be aligned.
        std::memcpy(&length, bytes.constData() + at, 4);
        // A token is a four-byte length and then its bytes, so one of 3 bytes moves the offset by
        // 7.
        at += 4 + qsizetype(length);
    }
    return at;
}

// Takes the array by value, so the caller's good file stays intact for the next case. Four bytes
// replace four, which keeps the offsets behind them right.
QByteArray patched(QByteArray bytes, qsizetype at, int32_t value) {
    bytes.replace(at, 4, ints({value}));
    return bytes;
}

// Returns an empty path if the file could not be written in full. The cases share one path and
// differ in length, so the old content has to go first.
QString writeModel(const QByteArray& bytes) {
    const QString path = TestEnvironment::home() + QStringLiteral("/model.bin");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        return {};
    }
    return path;
}

// Starts from the default shape, so a case differs from the good fixture just in the fields its
// change sets.
WhisperModelShape shapeWith(const std::function<void(WhisperModelShape&)>& change) {
    WhisperModelShape shape;
    change(shape);
    return shape;
}

TEST(WhisperModelFile, FilesWhisperCppCannotTakeAreRefusedAndTheLoadFails) {
    const QByteArray good = fixtureBytes();
    ASSERT_FALSE(good.isEmpty());
    const qsizetype table = tensorTableOffset(good);
    const QByteArray filtersAndNoTokens = ints({80, 201}) + QByteArray(80 * 201 * 4, '\0') + ints({0});
    // The reason is compared with the checker's whole message, so a file refused for some other
    // defect does not pass.
    struct Case {
        const char* name;
        QByteArray bytes;
        QString reason;
    };
    // The header integers run: magic, vocabulary, then context, width, heads and layers of the
    // audio side, the same four of the text side, mel bands, weight type. So 1 << 20 in sixth
    // place means 1048576 audio layers. Two rows end right after the header, so their refusal has
    // to come from the header alone. In the tensor table the dimension count comes first and the
    // type 8 bytes in. The token length of -1 is read as unsigned, 4294967295 bytes.
    const Case cases[] = {
        {"heads that do not divide the width (an abort building the encoder)",
         fixtureBytes(shapeWith([](auto& s) { s.heads = 3; })),
         QStringLiteral("3 attention heads for a width of 16")},
        {"a weight type whose blocks do not fit the rows (an abort placing the weights)",
         fixtureBytes(shapeWith([](auto& s) { s.weightType = 2; })),
         QStringLiteral("the weight type 2, whose blocks do not fit a width of 16")},
        {"a text context too short for a window's first tokens (a crash transcribing)",
         fixtureBytes(shapeWith([](auto& s) { s.textContext = 4; })),
         QStringLiteral("contexts of 1500 audio and 4 text positions")},
        {"a million layers and no tensors (an abort allocating them)",
         ints({magic, 51865, 1500, 16, 2, 1 << 20, 448, 16, 2, 1, 80, 1}) + filtersAndNoTokens,
         QStringLiteral("1048576 audio and 1 text layers")},
        {"a weight type ggml does not know (an abort)",
         ints({magic, 51865, 1500, 16, 2, 1, 448, 16, 2, 1, 80, 4}),
         QStringLiteral("the weight type 4, which whisper.cpp cannot run")},
        {"all weights in 32 bits (an abort in the convolution when transcribing)",
         fixtureBytes(shapeWith([](auto& s) { s.weightType = 0; })),
         QStringLiteral("the weight type 0, which whisper.cpp cannot run")},
        {"a vocabulary size whisper.cpp has no languages for",
         ints({magic, 60000, 1500, 16, 2, 1, 448, 16, 2, 1, 80, 1}),
         QStringLiteral("a vocabulary of 60000 tokens")},
        {"a header and no tensors (an empty model of the header's sizes)",
         ints({magic, 51865, 1500, 16, 2, 1, 448, 16, 2, 1, 80, 1}) + filtersAndNoTokens,
         QStringLiteral("no tensor \"decoder.blocks.0.attn.key.weight\"")},
        {"mel filters that are not the spectrogram's size",
         ints({magic, 51865, 1500, 16, 2, 1, 448, 16, 2, 1, 80, 1, 80, 100}),
         QStringLiteral("mel filters of 80 by 100 for 80 bands")},
        {"a token longer than the file", good.left(12 * 4 + 8 + 80 * 201 * 4 + 4) + ints({-1}),
         QStringLiteral("the file ends in token 0 of its vocabulary")},
        {"a tensor of five dimensions (whisper.cpp writes past its shape)", patched(good, table, 5),
         QStringLiteral("a tensor of 5 dimensions with a name of 28 bytes")},
        {"a tensor whose type ggml has no size for", patched(good, table + 8, 99),
         QStringLiteral("the tensor \"encoder.positional_embedding\" of type 99")},
        {"a tensor cut short by the end of the file", good.chopped(10),
         QStringLiteral("the file ends in the tensor \"decoder.blocks.0.cross_attn.out.bias\"")},
        {"not a model at all", QByteArray("only some text"), QStringLiteral("not a whisper.cpp model file")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empty bytes would mean that the fixture could not be written, not that the case is ready
        // to be refused.
        ASSERT_FALSE(c.bytes.isEmpty());
        QBuffer buffer;
        buffer.setData(c.bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        const auto checked = checkWhisperModelFile(buffer);
        ASSERT_FALSE(checked.ok());
        EXPECT_EQ(checked.error(), c.reason);

        // Loading takes a path, so the same bytes go to disk. The load has to end in an error
        // value; an abort would take the whole test program down.
        const QString path = writeModel(c.bytes);
        LogCapture log;
        const auto loaded = WhisperContext::loadContextNow(path);
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error(), WhisperError::couldNotInitializeContext);
        EXPECT_TRUE(log.contains(QStringLiteral("Couldn't load model at ") + path));
    }
}

TEST(WhisperModelFile, WellFormedFilesOfOtherShapesLoadAndRun) {
    // The shapes lie on the accepted side of the refusals above: weight type 8 gets a width of 32,
    // which one of its blocks fills, and a text context of 16 passes where 4 does not.
    const WhisperModelShape shapes[] = {
        {},
        shapeWith([](auto& s) { s.multilingual = false; }),
        shapeWith([](auto& s) {
            s.weightType = 8; // Q5_0: blocks of 32
            s.state = 32;
        }),
        shapeWith([](auto& s) {
            s.textContext = 16;
            s.audioContext = 750;
        }),
    };
    for (const WhisperModelShape& shape : shapes) {
        SCOPED_TRACE(QStringLiteral("width %1, weight type %2, text context %3")
                         .arg(shape.state)
                         .arg(shape.weightType)
                         .arg(shape.textContext)
                         .toStdString());
        const QString path = writeModel(fixtureBytes(shape));
        const auto checked = checkWhisperModelFile(path);
        ASSERT_TRUE(checked.ok()) << checked.error().toStdString();
        auto loaded = WhisperContext::loadContextNow(path);
        ASSERT_TRUE(loaded.ok());
        // Loading alone would not reach the steps in which some of the refused files abort or
        // crash. 8000 samples are half a second at the 16 kHz whisper.cpp works on, and get()
        // waits for the result.
        EXPECT_TRUE(
            loaded.value()->transcribe(std::vector<float>(8000, 0.01f), QStringLiteral("a b c")).get().ok());
    }
}

} // namespace
