// The choice of the recognition path by the active mode's speech model, what each path is given,
// and the CoreML-style stream result with its tails.

#include "App/WhisperState.h"
#include "Core/SettingsManager.h"
#include "Models/Model.h"
#include "Platform/UserDefaults.h"
#include "support/DictationRig.h"
#include "support/FakeSpeechClients.h"
#include "support/LogCapture.h"
#include "support/RecordingWebSocketClient.h"
#include "support/SpeechSamples.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The recognition route a case expects. It also steers the setup in runCases, since the streamed
// route needs its service played by the test.
enum class Path { streamed, prerecorded, upload, axWhole, axStream, whisper };

const char* pathName(Path path) {
    switch (path) {
    case Path::streamed:
        return "streamed";
    case Path::prerecorded:
        return "prerecorded";
    case Path::upload:
        return "upload";
    case Path::axWhole:
        return "axWhole";
    case Path::axStream:
        return "axStream";
    case Path::whisper:
        return "whisper";
    }
    // Reached only by a value outside the enum, as the switch names every path.
    return "";
}

// The fakes behind the recognition paths, each answering with a text of its own, so the raw result
// alone tells which one ran. The tests keep the pointers to read the calls and to change the
// answers.
struct Wiring {
    std::shared_ptr<FakePrerecordedSpeechClient> prerecorded =
        std::make_shared<FakePrerecordedSpeechClient>(Transcript{QStringLiteral("from the service"), {}});
    std::shared_ptr<FakeUploadSpeechClient> upload =
        std::make_shared<FakeUploadSpeechClient>(Transcript{QStringLiteral("from the upload"), {}});
    std::shared_ptr<FakeAxEngine> engine = std::make_shared<FakeAxEngine>();
    std::shared_ptr<RecordingWebSocketClient::Log> streams =
        std::make_shared<RecordingWebSocketClient::Log>();

    // Has to run before the model is loaded or a recording starts, as it puts the fakes where the
    // state would otherwise create real clients. The engine factory captures this object, so it
    // must still exist whenever the factory is called.
    void install(DictationRig& rig) {
        rig.whisperState->setWebSocketClientFactory(RecordingWebSocketClient::factory(streams));
        rig.whisperState->setCloudSpeechClients(CloudSpeechClients{
            prerecorded, upload, [] { return Result<QString, QString>(QStringLiteral("service key")); }});
        rig.whisperState->setAxEngineFactory(
            [this](const AxEngineSettings&) -> Result<std::shared_ptr<AxEngine>, QString> {
                // Hands out the same engine every time, so an answer set later by a test reaches
                // the engine already loaded.
                return std::shared_ptr<AxEngine>(engine);
            });
        engine->answerWith({std::optional<AxTranscriptionResult>(
            AxTranscriptionResult{QStringLiteral("from the engine"),
                                  {AxTranscriptionSegment{0.0f, 1.0f, QStringLiteral("from the engine")}}})});
    }
};

// Carries an API key of its own, which lets the upload case tell the model's key from the "service
// key" of the prerecorded client.
Model whisperOneModel() {
    Model model(QStringLiteral("custom-whisper"), QStringLiteral("My transcriber"), ModelType::voice, 5, 5,
                QString());
    model.provider = IntelligenceProvider::openai();
    model.modelID = QStringLiteral("whisper-1");
    model.APIKey = QStringLiteral("upload key");
    model.engine = EngineType::ax; // the upload wins over the engine
    return model;
}

std::vector<float> tone(double seconds) {
    return SpeechSamples::tone(seconds, 440.0, 0.3f);
}

} // namespace

namespace {

// Without a voiceModel the mode names its model by the ID alone; whisperOneModel has to be given
// along with its ID.
struct Case {
    QString voiceModelID;
    std::optional<Model> voiceModel;
    bool realtime;
    bool fromFile;
    Path expected;
};

// With `detectSpeech`, turbo processing is on with the speech-detection model ready, and each
// case checks that the recording was trimmed exactly on the paths that hand its audio on.
void runCases(const std::vector<Case>& cases, bool detectSpeech = false);

} // namespace

// The model alone does not decide. Nova 2 is streamed only for a live recording with realtime
// output and is sent as a whole for a file or without realtime. The engine follows the same rule:
// a file is transcribed whole even when the mode asks for realtime output.
TEST(WhisperStateDispatchTest, EachModelTakesItsPath) {
    runCases({
        {Model::pvDeepgramNova2().id, std::nullopt, true, false, Path::streamed},
        {Model::pvDeepgramNova2().id, std::nullopt, true, true, Path::prerecorded},
        {Model::pvDeepgramNova2().id, std::nullopt, false, false, Path::prerecorded},
        {QStringLiteral("custom-whisper"), whisperOneModel(), false, false, Path::upload},
        {Model::axSmallEn().id, std::nullopt, false, false, Path::axWhole},
        {Model::axSmallEn().id, std::nullopt, true, true, Path::axWhole},
        {Model::axSmallEn().id, std::nullopt, true, false, Path::axStream},
    });
}

// The two streaming paths hear the audio while it is being recorded, so trimming it afterwards
// would serve nothing.
TEST(WhisperStateDispatchTest, SpeechDetectionRunsOnlyWhereTheTrimmedAudioIsUsed) {
    runCases(
        {
            {Model::pvDeepgramNova2().id, std::nullopt, true, false, Path::streamed},
            {Model::pvDeepgramNova2().id, std::nullopt, true, true, Path::prerecorded},
            {Model::pvDeepgramNova2().id, std::nullopt, false, false, Path::prerecorded},
            {QStringLiteral("custom-whisper"), whisperOneModel(), false, false, Path::upload},
            {Model::axSmallEn().id, std::nullopt, false, false, Path::axWhole},
            {Model::axSmallEn().id, std::nullopt, true, false, Path::axStream},
        },
        true);
}

// whisper.cpp runs for real here (the generated model), so this row has a test of its own.
TEST(WhisperStateDispatchTest, AnyOtherModelGoesToWhisperAndLoadsTheModelFirst) {
    // The model file has to be installed before runCases, which does not load the model for this
    // path: the transcription itself must do that.
    ASSERT_TRUE(DictationRig::installWhisperModel(Model::small()));
    runCases({{QStringLiteral("unknown-model"), std::nullopt, false, false, Path::whisper}});
}

namespace {

// Runs each case on a fresh rig and fresh fakes: set the mode, prepare the models, record or open
// a file, then check which fake was called and with what. A failed ASSERT leaves this helper, so
// the remaining cases of the table are skipped.
void runCases(const std::vector<Case>& cases, bool detectSpeech) {
    // Written in both directions, so a value from an earlier run cannot carry over, and before any
    // rig is built.
    WhisperStateSettings::enableTurboProcessing.write(detectSpeech);
    for (const Case& c : cases) {
        SCOPED_TRACE(pathName(c.expected) + std::string(" ") + c.voiceModelID.toStdString() +
                     (c.realtime ? " realtime" : "") + (c.fromFile ? " file" : ""));
        DictationRig rig;
        Wiring wiring;
        wiring.install(rig);
        Mode mode;
        mode.voiceModelID = c.voiceModelID;
        mode.realtimeOutput = c.realtime;
        mode.language = QStringLiteral("de");
        rig.modeManager->setMode(mode);
        rig.modeManager->setVoiceModel(c.voiceModel);
        if (detectSpeech) {
            // QFile::copy does not overwrite and fails if the target exists, and the file may
            // still be there from the case before.
            if (!QFile::exists(Model::vadV1().localURL())) {
                ASSERT_TRUE(
                    QFile::copy(QStringLiteral(PARLAVINETTO_SILERO_VAD_MODEL), Model::vadV1().localURL()));
            }
            // The file is already in place, so the wait below is for the manager to report the
            // model as downloaded.
            rig.modelManager->downloadModel(Model::vadV1());
            ASSERT_TRUE(
                TestEnvironment::waitUntil([&] { return rig.modelManager->isDownloaded(Model::vadV1()); }));
        }
        // The whisper path is left out on purpose: its case checks that the model is loaded
        // without help.
        if (detectSpeech || c.expected == Path::axWhole || c.expected == Path::axStream) {
            ASSERT_TRUE(rig.runInBackground([&] { ASSERT_TRUE(rig.whisperState->loadModel()); }));
        }
        if (detectSpeech) {
            // If the detection were not ready, nothing would be trimmed and the log check below
            // would fail for a misleading reason.
            ASSERT_TRUE(rig.whisperState->hasSpeechDetection());
        }
        LogCapture log;
        if (c.expected == Path::streamed) {
            rig.settle();
        }

        const std::vector<float> audio = tone(0.5);
        if (c.fromFile) {
            const QString file = DictationRig::writeAudioFile(audio);
            // A file is transcribed away from the main thread, and the completion is awaited
            // separately.
            ASSERT_TRUE(rig.runInBackground([&] { rig.whisperState->transcribeFile(file); }));
            ASSERT_TRUE(rig.waitForCompletions(1));
        } else {
            ASSERT_TRUE(rig.start());
            if (c.expected == Path::streamed) {
                // The stream is connected: its results are the transcript. Its events are heard
                // once it has been asked to connect.
                ASSERT_TRUE(TestEnvironment::waitUntil([&] {
                    return wiring.streams->count() == 1 && wiring.streams->record(0).connectCalls > 0;
                }));
                wiring.streams->client(0)->deliver(
                    WebSocketEvent{WebSocketEvent::Type::connected, {}, {}, 0});
                // Text already settled by the service, while the "pending" set below is still
                // provisional. Stopping has to join the two, which gives the "streamed pending"
                // expected further down.
                rig.whisperState->setResultText(QStringLiteral("streamed "));
                rig.settle();
                rig.whisperState->setPreresult(QStringLiteral("pending"), {});
            }
            rig.feed(audio);
            rig.whisperState->stopRecording();
            if (c.expected == Path::streamed) {
                // The service closes the stream once it has its end.
                ASSERT_TRUE(TestEnvironment::waitUntil([&] {
                    // The audio goes out in binary frames, so a last frame that is not binary
                    // shows that the end has been announced. Closing the stream before that would
                    // cut the recording short.
                    const auto frames = wiring.streams->record(0).frames;
                    return !frames.empty() && !frames.back().binary;
                }));
                wiring.streams->client(0)->deliver(
                    WebSocketEvent{WebSocketEvent::Type::disconnected, {}, {}, 1000});
            }
            ASSERT_TRUE(rig.waitForCompletions(1));
        }

        const auto metadata = rig.whisperState->activeRecordingMetadata();
        ASSERT_TRUE(metadata);
        if (detectSpeech) {
            const QStringList lines = log.lines();
            const bool trimmed = std::any_of(lines.begin(), lines.end(), [](const QString& line) {
                return line.startsWith(QStringLiteral("Trimmed "));
            });
            // Equality rather than implication: a path that uses the audio must trim it, and a
            // streaming path must not.
            EXPECT_EQ(trimmed, c.expected != Path::streamed && c.expected != Path::axStream)
                << "speech detection runs where its trimmed audio is sent or transcribed";
            // The checks below compare sample counts with the full recording, which no longer
            // holds once the audio has been trimmed.
            continue;
        }
        // Every fake is checked in every case, so a second path running alongside the expected one
        // is noticed too.
        EXPECT_EQ(wiring.prerecorded->calls().size(), c.expected == Path::prerecorded ? 1u : 0u);
        EXPECT_EQ(wiring.upload->calls().size(), c.expected == Path::upload ? 1u : 0u);
        EXPECT_EQ(wiring.engine->transcribed().size(), c.expected == Path::axWhole ? 1u : 0u);
        EXPECT_EQ(rig.whisperState->hasWhisperContext(), c.expected == Path::whisper);
        switch (c.expected) {
        case Path::streamed:
            EXPECT_EQ(metadata->rawResult, QStringLiteral("streamed pending"));
            break;
        case Path::prerecorded: {
            const auto call = wiring.prerecorded->calls().at(0);
            // Without speech detection the service gets every sample of the recording.
            EXPECT_EQ(call.samples.size(), audio.size());
            EXPECT_EQ(call.model, QStringLiteral("nova-2"));
            EXPECT_EQ(call.language, QStringLiteral("de"));
            // This key comes from the function given to CloudSpeechClients, not from the model.
            EXPECT_EQ(call.apiKey, QStringLiteral("service key"));
            EXPECT_EQ(call.keywords, QStringList{QStringLiteral("parlavinetto")});
            EXPECT_EQ(metadata->rawResult, QStringLiteral("from the service"));
            break;
        }
        case Path::upload: {
            const auto call = wiring.upload->calls().at(0);
            EXPECT_EQ(call.apiKey, QStringLiteral("upload key"));
            EXPECT_EQ(call.vocabulary, QStringList{QStringLiteral("parlavinetto")});
            EXPECT_EQ(metadata->rawResult, QStringLiteral("from the upload"));
            break;
        }
        case Path::axWhole:
            EXPECT_EQ(wiring.engine->transcribed().at(0).size(), audio.size());
            EXPECT_EQ(wiring.engine->options().at(0).language, QStringLiteral("de"));
            EXPECT_EQ(metadata->rawResult, QStringLiteral("from the engine"));
            break;
        case Path::axStream:
            EXPECT_EQ(metadata->rawResult, QString()); // nothing was confirmed, no tail
            break;
        case Path::whisper:
            // The ID of the mode is unknown, so the small model is taken in its place.
            EXPECT_EQ(rig.whisperState->loadedModel(), Model::small().id);
            // The model stays loaded for a while after use; the unload may be scheduled only after
            // the completion was reported, hence the wait.
            EXPECT_TRUE(TestEnvironment::waitUntil([&] { return rig.whisperState->isUnloadScheduled(); }));
            break;
        }
    }
}

} // namespace

// The confirmed segments of a stream are kept as they are, and only the audio from the first
// unconfirmed segment on is transcribed again. The microphone has such a tail here, while the
// system audio has none that can be used.
TEST(WhisperStateDispatchTest, CoreMLStreamResultReusesConfirmedSegmentsAndTranscribesTheTails) {
    DictationRig rig;
    Wiring wiring;
    wiring.install(rig);
    Mode mode;
    mode.voiceModelID = Model::axSmallEn().id;
    mode.realtimeOutput = true;
    mode.useSystemAudio = true;
    rig.modeManager->setMode(mode);
    ASSERT_TRUE(rig.runInBackground([&] { ASSERT_TRUE(rig.whisperState->loadModel()); }));
    // Replaces the answer set by install. The result's text and its segment's text differ, so the
    // raw result below shows that the segment's text is the one used.
    wiring.engine->answerWith({std::optional<AxTranscriptionResult>(AxTranscriptionResult{
        QStringLiteral(" tail"), {AxTranscriptionSegment{0.1f, 0.4f, QStringLiteral(" [noise] tail")}}})});

    ASSERT_TRUE(rig.start());
    rig.feed(tone(1.0));
    // The first list is confirmed, the second is not. "unsure" never reaches the result; only its
    // start at 0.75 s matters, as the place where the tail begins.
    rig.whisperState->setMicrophoneStreamSegments(
        {AxTranscriptionSegment{0.0f, 0.3f, QStringLiteral("a")},
         AxTranscriptionSegment{0.3f, 0.4f, QString()},
         AxTranscriptionSegment{0.2f, 0.6f, QStringLiteral("b")}},
        {AxTranscriptionSegment{0.75f, 1.0f, QStringLiteral("unsure")}});
    // The system tail starts past the end of its (empty) audio: nothing to transcribe.
    rig.whisperState->setSystemStreamSegments({}, {AxTranscriptionSegment{0.5f, 0.9f, QStringLiteral("x")}});
    rig.whisperState->stopRecording();
    ASSERT_TRUE(rig.waitForCompletions(1));

    ASSERT_EQ(wiring.engine->transcribed().size(), 1u);
    // At 16,000 samples a second the recording has 16,000 samples and the tail starts at sample
    // 12,000, which leaves 4,000.
    EXPECT_EQ(wiring.engine->transcribed()[0].size(), 4000u); // the last quarter second of the microphone
    const auto metadata = rig.whisperState->activeRecordingMetadata();
    ASSERT_TRUE(metadata);
    // Segment texts are joined with one space each and are not cleaned. The empty segment between
    // a and b accounts for the first double space, the leading space of the tail's text for the
    // second.
    EXPECT_EQ(metadata->rawResult, QStringLiteral("a  b  [noise] tail"));
    // The segment list, unlike the raw text, drops the empty segment, strips "[noise]" and sorts
    // by start time: a at 0.0, tail at 0.1, b at 0.2.
    ASSERT_EQ(metadata->segments.size(), 3u);
    EXPECT_EQ(metadata->segments[0].text, QStringLiteral("a"));
    EXPECT_EQ(metadata->segments[1].text, QStringLiteral("tail")); // starts at 0.1, cleaned
    // Speaker 0 is the microphone, the source of this tail.
    EXPECT_EQ(metadata->segments[1].speaker, 0);
    EXPECT_EQ(metadata->segments[2].text, QStringLiteral("b"));
    EXPECT_FALSE(metadata->segments[0].confidence);
}

// With a mode left at its defaults the hints are the vocabulary alone, in the given order, and an
// empty vocabulary gives an empty list.
TEST(WhisperStateDispatchTest, VocabularyHintsAddTheNamesOnScreenOnlyWhenTheModeAsks) {
    DictationRig rig;
    rig.settingsManager->setActiveSettings(Settings{{QStringLiteral("a"), QStringLiteral("b")}, {}});
    Mode mode;
    rig.modeManager->setMode(mode);
    QStringList hints;
    // The prompt is built on a background thread. The list is read only after runInBackground has
    // returned, so the two threads do not touch it at once.
    ASSERT_TRUE(rig.runInBackground([&] { hints = rig.whisperState->buildTranscriptionPrompt(); }));
    EXPECT_EQ(hints, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

    rig.settingsManager->setActiveSettings(Settings{{}, {}});
    ASSERT_TRUE(rig.runInBackground([&] { hints = rig.whisperState->buildTranscriptionPrompt(); }));
    EXPECT_TRUE(hints.isEmpty());
}

TEST(WhisperStateDispatchTest, TurboTrimsWhatTheEngineGetsButTheWavKeepsEverySample) {
    // Set before the rig is built and the models are loaded, since loading has to bring in the
    // speech detection as well.
    WhisperStateSettings::enableTurboProcessing.write(true);
    DictationRig rig;
    Wiring wiring;
    wiring.install(rig);
    Mode mode;
    mode.voiceModelID = Model::pvDeepgramNova2().id;
    // Realtime output is left at its default, and the recording goes to the prerecorded client,
    // whose call shows how much audio was passed on.
    rig.modeManager->setMode(mode);
    ASSERT_TRUE(QFile::copy(QStringLiteral(PARLAVINETTO_SILERO_VAD_MODEL), Model::vadV1().localURL()));
    rig.modelManager->downloadModel(Model::vadV1());
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return rig.modelManager->isDownloaded(Model::vadV1()); }));
    ASSERT_TRUE(rig.runInBackground([&] { ASSERT_TRUE(rig.whisperState->loadModel()); }));
    ASSERT_TRUE(rig.whisperState->hasSpeechDetection());

    LogCapture log;
    // Pure silence gives the detection something to cut, so the number of samples sent must be
    // smaller.
    const std::vector<float> audio = SpeechSamples::silence(2.0);
    ASSERT_TRUE(rig.recordAndStop(audio));
    ASSERT_EQ(wiring.prerecorded->calls().size(), 1u);
    const size_t sent = wiring.prerecorded->calls()[0].samples.size();
    EXPECT_LT(sent, audio.size());
    // The logged number is exactly what is missing from the audio sent, so the two checks together
    // account for every sample.
    EXPECT_TRUE(log.contains(QStringLiteral("Trimmed %1 samples").arg(audio.size() - sent)));
    // The duration is in milliseconds and belongs to the full two seconds, not to the trimmed
    // audio.
    EXPECT_EQ(rig.whisperState->activeRecordingMetadata()->duration, 2000);
}

TEST(WhisperStateDispatchTest, AFailingEngineFinishesWithAnEmptyText) {
    DictationRig rig;
    Wiring wiring;
    wiring.install(rig);
    Mode mode;
    mode.voiceModelID = Model::axSmallEn().id;
    rig.modeManager->setMode(mode);
    ASSERT_TRUE(rig.runInBackground([&] { ASSERT_TRUE(rig.whisperState->loadModel()); }));
    // Takes the place of the answer from install, so the load succeeds and only the transcription
    // fails.
    wiring.engine->answerWith({fail(QStringLiteral("the engine broke"))});
    LogCapture log;
    ASSERT_TRUE(rig.recordAndStop(tone(0.3)));
    EXPECT_TRUE(log.contains(QStringLiteral("Error transcribing audio the engine broke")));
    const auto metadata = rig.whisperState->activeRecordingMetadata();
    ASSERT_TRUE(metadata);
    // A failure still completes the recording: the metadata exists with an empty result, and the
    // folder is saved, so the audio is not lost.
    EXPECT_EQ(metadata->result, QString());
    EXPECT_EQ(rig.savedFolders().size(), 1u);
}
