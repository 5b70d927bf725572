/*
 * Checks how a Mode is read from and written to JSON files. Tests put raw bytes into a temporary
 * folder and hand the path to Mode::load, which fills gaps and mistyped values with defaults, or
 * to readModeFile, which also reports whether the content was an object and named a key. A round
 * trip through toJson then shows which values survive a save and a load. Content that is no mode
 * still loads as the default one, while a path that cannot be read gives no mode at all.
 */
#include "Modes/Mode.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

class ModeFileTest : public testing::Test {
protected:
    // Returns the path of the written file. The local QFile closes on return, which flushes the
    // bytes, so the caller can load the path at once. Opening with WriteOnly truncates, so a
    // second call with the same name replaces the first content.
    QString write(const QByteArray& bytes, const QString& name = QStringLiteral("mode.json")) {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Each test has its own fixture object and so its own folder, which is removed with its files
    // when the fixture goes.
    QTemporaryDir folder;
};

// One row of the reader table: the text of the file and the check to run on the mode loaded from
// it.
struct LenientCase {
    const char* what;
    const char* content;
    std::function<void(const Mode&)> check;
};

TEST_F(ModeFileTest, LenientReaderOnMistypedValuesAndBrokenFiles) {
    const LenientCase cases[] = {
        {"only a name", R"({"name": "Email"})",
         [](const Mode& m) {
             EXPECT_EQ(m.key, "default");
             EXPECT_EQ(m.name, "Email");
             EXPECT_EQ(m.voiceModelID, "small");
             EXPECT_EQ(m.contextTemplate, Mode::defaultContextTemplate());
         }},
        {"switches as string and number",
         R"({"translateToEnglish": "true", "diarize": 1, "realtimeOutput": true})",
         [](const Mode& m) {
             // Only a real JSON boolean turns a switch on. The string "true" and the number 1 both
             // leave it at false.
             EXPECT_FALSE(m.translateToEnglish);
             EXPECT_FALSE(m.diarize);
             EXPECT_TRUE(m.realtimeOutput);
         }},
        {"number as key", R"({"key": 42, "prompt": ""})",
         [](const Mode& m) {
             // A number is not converted for the key: 42 gives the default key, not "42".
             EXPECT_EQ(m.key, "default");
             EXPECT_EQ(m.prompt, "");
         }},
        {"example texts from other types",
         R"({"promptExamples": [{"input": 1, "output": true}, {"input": 2.5}]})",
         [](const Mode& m) {
             ASSERT_EQ(m.promptExamples.size(), 2u);
             // Example texts, unlike the key, are converted from other scalar types, and a missing
             // field becomes an empty text.
             EXPECT_EQ(m.promptExamples[0].input, "1");
             EXPECT_EQ(m.promptExamples[0].output, "true");
             EXPECT_EQ(m.promptExamples[1].input, "2.5");
             EXPECT_EQ(m.promptExamples[1].output, "");
         }},
        {"empty example object and non-object element", R"({"promptExamples": [{}, "x"]})",
         [](const Mode& m) {
             // Each array element yields an example, even the string "x", so positions are kept.
             ASSERT_EQ(m.promptExamples.size(), 2u);
             EXPECT_EQ(m.promptExamples[0].input, "");
             EXPECT_EQ(m.promptExamples[1].output, "");
         }},
        {"examples as object", R"({"promptExamples": {}})",
         [](const Mode& m) { EXPECT_TRUE(m.promptExamples.empty()); }},
        {"apps as a string", R"({"activationApps": "Safari"})",
         [](const Mode& m) { EXPECT_TRUE(m.activationApps.isEmpty()); }},
        {"sites of mixed types", R"({"activationSites": ["mail.example.com", 3, null, {}]})",
         [](const Mode& m) {
             // The list keeps its length of four: 3 becomes "3", and both null and the object
             // become empty entries.
             EXPECT_EQ(m.activationSites, QStringList({QStringLiteral("mail.example.com"),
                                                       QStringLiteral("3"), QString(), QString()}));
         }},
        {"selection and clipboard apart", R"({"contextFromSelection": true, "contextFromClipboard": false})",
         [](const Mode& m) {
             EXPECT_TRUE(m.contextFromSelection);
             EXPECT_FALSE(m.contextFromClipboard);
         }},
        {"description is not read", R"({"key": "a", "description": "hand edited"})",
         [](const Mode& m) {
             EXPECT_EQ(m.key, "a");
             EXPECT_TRUE(m.description.isEmpty());
         }},
        {"empty file", "", [](const Mode& m) { EXPECT_EQ(m.toJson(), defaultMode().toJson()); }},
        {"not JSON", "{\"key\": \"a\",", [](const Mode& m) { EXPECT_EQ(m.key, "default"); }},
        {"array at the top", R"([{"key": "a"}])", [](const Mode& m) { EXPECT_EQ(m.key, "default"); }},
        {"string at the top", R"("a")", [](const Mode& m) { EXPECT_EQ(m.name, "Default"); }},
    };
    for (const LenientCase& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        // The rows share the file name mode.json, so each pass loads just the content it has
        // written.
        const auto mode = Mode::load(write(testCase.content));
        // Broken content must still give a mode. The assertion also guards the dereference below,
        // and a failure here ends the whole table.
        ASSERT_TRUE(mode.has_value());
        testCase.check(*mode);
    }
}

// Mode::load turns an empty file and a top-level array into the default mode. readModeFile is what
// lets a caller tell such files from real modes.
TEST_F(ModeFileTest, ReadingTellsABrokenFileFromAMode) {
    EXPECT_EQ(readModeFile(write("")).kind, ModeFileContent::Kind::notAnObject);
    EXPECT_EQ(readModeFile(write("[1]")).kind, ModeFileContent::Kind::notAnObject);
    const auto named = readModeFile(write(R"({"name": "Email"})"));
    EXPECT_EQ(named.kind, ModeFileContent::Kind::object);
    // Loading fills in "default" for an absent key, so hasKey is the way to learn that the file
    // named none.
    EXPECT_FALSE(named.hasKey);
    EXPECT_TRUE(readModeFile(write(R"({"key": "email"})")).hasKey);
}

TEST_F(ModeFileTest, MissingFileOrFolderGivesNoModeAndLogs) {
    // The second path exists but is a folder. Both must end in an empty optional, not in a default
    // mode.
    for (const QString& path : {folder.filePath(QStringLiteral("missing.json")), folder.path()}) {
        SCOPED_TRACE(path.toStdString());
        // Captured anew for each path, so each failure has to print its own error.
        testing::internal::CaptureStdout();
        EXPECT_FALSE(Mode::load(path).has_value());
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_NE(printed.find("ERROR: Error parsing metadata: "), std::string::npos) << printed;
    }
}

TEST_F(ModeFileTest, WrittenModeHoldsAllKeysAndReadsBack) {
    // The values include a non-ASCII letter, a newline, quotes and empty strings, which have to
    // survive escaping and reading.
    Mode mode;
    mode.key = QStringLiteral("email");
    mode.name = QString::fromUtf8("E-mail \u00e9");
    mode.description = QStringLiteral("lost on reading");
    mode.languageModelEnabled = true;
    mode.prompt = QStringLiteral("line\n\"quoted\"");
    mode.promptExamples = {PromptExample(QStringLiteral("in"), QString())};
    mode.contextFromClipboard = true;
    mode.activationApps = {QStringLiteral("Mail")};
    mode.activationSites = {QStringLiteral("mail.example.com"), QString()};

    const auto json = mode.toJson();
    const char* keys[] = {"key",
                          "name",
                          "description",
                          "voiceModelID",
                          "language",
                          "translateToEnglish",
                          "literalPunctuation",
                          "realtimeOutput",
                          "languageModelEnabled",
                          "languageModelID",
                          "prompt",
                          "promptExamples",
                          "contextTemplate",
                          "useSystemAudio",
                          "diarize",
                          "adjustOutputVolume",
                          "contextFromSelection",
                          "contextFromClipboard",
                          "contextFromActiveApplication",
                          "activationApps",
                          "activationSites"};
    // Equal size plus the presence of each listed key means that toJson writes exactly these keys
    // and no further ones.
    ASSERT_EQ(json.size(), std::size(keys));
    for (const char* key : keys) {
        ASSERT_TRUE(json.contains(key)) << key;
        EXPECT_FALSE(json[key].is_null()) << key;
    }
    EXPECT_EQ(json["promptExamples"][0].size(), 3u);
    // An empty list has to be written as an array, not as null.
    EXPECT_TRUE(defaultMode().toJson()["activationApps"].is_array());

    const auto first = Mode::load(write(QByteArray::fromStdString(json.dump(2))));
    // Reads the file that the line above has written, so these two loads have to stay in this
    // order.
    const auto second = Mode::load(folder.filePath(QStringLiteral("mode.json")));
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->description.isEmpty());
    ASSERT_EQ(first->promptExamples.size(), 1u);
    EXPECT_NE(first->promptExamples[0].id, mode.promptExamples[0].id) << "examples get new ids on every read";
    EXPECT_NE(first->promptExamples[0].id, second->promptExamples[0].id);

    // Apart from the description and the example ids, the mode comes back as written.
    auto expected = json;
    auto actual = first->toJson();
    expected["description"] = "";
    // The ids are random per read and can never match, so they are removed from both sides before
    // comparing.
    expected["promptExamples"][0].erase("id");
    actual["promptExamples"][0].erase("id");
    EXPECT_EQ(actual, expected);
}

TEST_F(ModeFileTest, KeyComesFromTheContentNotTheFileName) {
    const auto mode = Mode::load(write(R"({"key": "work"})", QStringLiteral("email.json")));
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->key, "work");
}

} // namespace
