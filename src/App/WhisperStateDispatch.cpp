// Transcription: trimming, the recording's WAV file, the vocabulary hints and the choice of the
// recognition path by the active mode's speech model.

#include "App/WhisperState.h"
#include "Audio/Recorder.h"
#include "Core/Alerts.h"
#include "Core/MainThreadCall.h"
#include "Core/SettingsManager.h"
#include "Foundation/Logging.h"
#include "Models/Model.h"
#include "Models/ModelID.h"
#include "Modes/ModeManager.h"
#include "Speech/WhisperContext.h"

#include <algorithm>

namespace {

const QString streamingModelID = QStringLiteral("pv-deepgram-nova-2");
constexpr double sampleRate = 16000.0;

AxDecodingOptions decodingOptions(const QString& language) {
    AxDecodingOptions options;
    options.language = language;
    return options;
}

// A missing voice model counts as ggml, which matches rawTranscribeWithLogging(): whatever is not
// the ax engine goes to the whisper context there.
QString engineName(const std::optional<Model>& voice) {
    return voice && voice->engine == EngineType::ax ? QStringLiteral("ax") : QStringLiteral("ggml");
}

// The last samples from `startSeconds` on; empty when that point lies at or past the end.
std::vector<float> tailFrom(const std::vector<float>& samples, float startSeconds) {
    // The count is signed, so a start past the end turns negative instead of wrapping around.
    // Example: 48000 samples and a start of 2.5 s give 48000 - 40000 = 8000 samples, the last half
    // second.
    const auto count = double(samples.size()) - double(startSeconds) * sampleRate;
    const auto n = qint64(count);
    if (n <= 0) {
        return {};
    }
    // A negative start would ask for more samples than there are; the minimum keeps the first
    // iterator from falling before the beginning.
    return {samples.end() - std::min<qint64>(n, qint64(samples.size())), samples.end()};
}

} // namespace

// The user's vocabulary comes first, and the names from the windows follow only if the mode asks
// for application context. The call blocks until those names are there.
QStringList WhisperState::buildTranscriptionPrompt() {
    const Mode mode = modeManager_.activeMode();
    QStringList words = settingsManager_.activeSettings().vocabulary;
    if (!mode.contextFromActiveApplication) {
        return words;
    }
    QFuture<QStringList> names = windowNames_.names();
    names.waitForFinished();
    // A future can finish without a result, for instance when it was cancelled, and result() must
    // not be called on it then. The vocabulary goes out alone in that case.
    if (names.isValid() && names.resultCount() > 0) {
        words += names.result();
    }
    return words;
}

// Runs the whole pipeline after a recording or for a file: it starts the audio write, gathers the
// hints, recognizes the samples and passes everything to finish(). The start time is taken first,
// so the processing time covers the hints and the recognition as well.
void WhisperState::transcribe(std::vector<float> samples, bool fromFile) {
    const std::int64_t startedAt = now();
    // There are two levels of optional: the outer one is empty when the call on the main thread
    // did not take place, the inner one when the recorder has no file. value_or() folds both into
    // the same failure.
    const std::optional<QString> wavFile =
        callOnMainThread(this, [this] { return recorder_.getWavFileURL(); }).value_or(std::nullopt);
    if (!wavFile) {
        Logging::error({"Could not get wav file URL"});
        // Nothing can be saved without a folder; the dictation must not stay in `processing`.
        updateState(RecordingState::ready);
        showErrorAlert(QStringLiteral("Could not save recording"),
                       QStringLiteral("The recording's folder could not be created."));
        return;
    }

    // The whole recording goes to disk on the recorder's writer, in parallel with the recognition.
    const std::int64_t recordedMs = std::int64_t(samples.size()) * 1000 / std::int64_t(sampleRate);
    const AudioWrite wavWritten = recorder_.writeWavFile(samples);
    {
        std::lock_guard lock(mutex_);
        pipelineAudio_ = wavWritten;
    }

    const QStringList hints = buildTranscriptionPrompt();
    const Transcript result = recognize(samples, fromFile, hints);
    if (shuttingDown_) {
        // A quit cut the transcription off: the recording stays as it was saved, in the history
        // to be processed again, and nothing is delivered.
        logInfo(QStringLiteral("The transcription was cut off by the quit"));
        return;
    }
    // The text is passed on uncleaned, since finish() stores both the raw and the cleaned form.
    // The write goes along too, because finish() has to wait for it before it measures the file.
    finish(result.text, startedAt, *wavFile, result.segments, wavWritten, recordedMs);
}

// Gives back an unchanged copy unless turbo processing is on. The trimming affects only what is
// recognized; transcribe() has already handed the untrimmed samples to the recorder's writer.
std::vector<float> WhisperState::samplesToRecognize(const std::vector<float>& samples) {
    if (!WhisperStateSettings::enableTurboProcessing.read()) {
        return samples;
    }
    std::vector<float> trimmed = applyVoiceActivityDetection(samples);
    Logging::debug(
        {QStringLiteral("Trimmed %1 samples").arg(qint64(samples.size()) - qint64(trimmed.size()))});
    return trimmed;
}

// Only the paths that hand audio on trim it; the streamed results need none.
Transcript WhisperState::recognize(const std::vector<float>& samples, bool fromFile,
                                   const QStringList& hints) {
    // The cases below run from the special to the general and the first match wins: finished cloud
    // stream, pre-recorded cloud request, upload, ax engine, whisper. Changing their order changes
    // which path a model takes.
    const Mode mode = modeManager_.activeMode();
    // Streamed results are used only when they cover the whole recording.
    const bool streamedWhole = mode.realtimeOutput && !fromFile && !liveRestarted_;
    // The streamed text is used for this one model only. Other models of the service go to the
    // pre-recorded request below, even if their stream ran through the whole recording.
    if (mode.voiceModelID == streamingModelID && streamedWhole) {
        if (!streamFailed_) {
            return streamedCloudResult();
        }
        Logging::info({"The live stream failed; the whole recording goes to the pre-recorded request"});
    }
    // Every model of the streaming service, retired ones included, has a pre-recorded form.
    if (mode.voiceModelID.startsWith(streamingServiceModelPrefix)) {
        return prerecordedCloudResult(samplesToRecognize(samples), mode, hints);
    }
    const std::optional<Model> voice = modeManager_.activeVoiceModel();
    // modelID is optional and is tested before it is dereferenced; a voice model without one moves
    // on to the engine checks.
    if (voice && voice->modelID && *voice->modelID == ModelID::whisper1().id) {
        return uploadResult(samplesToRecognize(samples), mode, *voice, hints);
    }
    // Without a complete stream the ax engine gets the whole recording in one piece, and the
    // segments carry no speaker. With one, axStreamResult() reuses the confirmed segments and
    // recognizes only the end again.
    if (voice && voice->engine == EngineType::ax && !streamedWhole) {
        return recognizeLocally(samplesToRecognize(samples), std::nullopt).transcript;
    }
    if (voice && voice->engine == EngineType::ax) {
        return axStreamResult(mode, hints);
    }
    // This is the fallback, and it also takes the case in which no voice model is found.
    return whisperResult(samplesToRecognize(samples), hints);
}

Transcript WhisperState::streamedCloudResult() {
    // The stream handlers change these members on the main thread. Reading text and segments there
    // in a single call keeps a late result from getting between the two.
    return callOnMainThread(this,
                            [this] {
                                Transcript transcript{streamedText(), resultTextSegments_};
                                // Interim segments go after the confirmed ones, the same order in
                                // which streamedText() joins the text.
                                transcript.segments.insert(transcript.segments.end(),
                                                           preresultTextSegments_.begin(),
                                                           preresultTextSegments_.end());
                                return transcript;
                            })
        .value_or(Transcript{});
}

// Common end of the cloud paths. It returns an empty transcript, which the callers hand on as
// their result, so unless the app is quitting transcribe() still reaches finish() and the
// recording gets its files with an empty text.
Transcript WhisperState::cloudTranscriptionFailed(const QString& why) {
    // The flag is set during a quit too; only the alert is left out then.
    recognitionFailed_ = true;
    Logging::error({QStringLiteral("Could not transcribe audio samples with cloud provider ") + why});
    // A quit cancels the request; that is no failure to tell.
    if (!shuttingDown_) {
        showErrorAlert(QStringLiteral("Could not transcribe audio"),
                       QStringLiteral("The speech service did not transcribe the recording: ") + why);
    }
    return Transcript{};
}

Transcript WhisperState::prerecordedCloudResult(const std::vector<float>& working, const Mode& mode,
                                                const QStringList& hints) {
    CloudSpeechClients clients;
    {
        // The clients are copied so that the key lookup and the network request run without
        // mutex_, which other threads need for the live segments and the metadata.
        std::lock_guard lock(mutex_);
        clients = cloudClients_;
    }
    const auto failed = [this](const QString& why) { return cloudTranscriptionFailed(why); };
    // speechServiceKey is a function that may be unset, and calling an empty std::function throws.
    if (!clients.speechServiceKey) {
        return failed(QStringLiteral("no key of the speech service is available"));
    }
    const auto key = clients.speechServiceKey();
    if (!key) {
        return failed(key.error());
    }
    if (!clients.prerecorded) {
        return failed(QStringLiteral("no client of the speech service is available"));
    }
    // recognize() chose this path by the prefix; the service gets the model's name without it. The
    // removal works on a copy, so the mode keeps its identifier.
    const QString model = QString(mode.voiceModelID).remove(streamingServiceModelPrefix);
    auto result = clients.prerecorded->transcribeAudioSamplesDeepgram(working, mode.language, mode.diarize,
                                                                      model, hints, key.value());
    return result ? result.value() : failed(result.error());
}

Transcript WhisperState::uploadResult(const std::vector<float>& working, const Mode& mode, const Model& voice,
                                      const QStringList& hints) {
    // The shared pointer keeps the client alive for the length of the request, even if
    // cloudClients_ is replaced meanwhile.
    std::shared_ptr<UploadSpeechClient> client;
    {
        std::lock_guard lock(mutex_);
        client = cloudClients_.upload;
    }
    const auto failed = [this](const QString& why) { return cloudTranscriptionFailed(why); };
    if (!client) {
        return failed(QStringLiteral("no transcription upload client is available"));
    }
    // The key comes from the voice model here, not from the key lookup that
    // prerecordedCloudResult() uses.
    auto result = client->transcribeAudioSamplesOpenAI(working, mode.language, mode.diarize,
                                                       voice.APIKey.value_or(QString()), hints);
    return result ? result.value() : failed(result.error());
}

// Turns an engine segment into a recorded one with cleaned text and the same times. Callers pass
// speaker 0 for the microphone, 1 for the system audio and none when the two are not told apart.
RecordingSegment WhisperState::convertStreamSegment(const AxTranscriptionSegment& segment,
                                                    std::optional<qint64> speaker) {
    return RecordingSegment{cleanUpText(segment.text), segment.start, segment.end, std::nullopt, speaker};
}

// Builds the result from what the stream has confirmed and recognizes the unconfirmed end of each
// source again from the recorder's audio. This spares a second pass over the whole recording.
Transcript WhisperState::axStreamResult(const Mode& mode, const QStringList& /*hints*/) {
    std::vector<AxTranscriptionSegment> micConfirmed, systemConfirmed, micUnconfirmed, systemUnconfirmed;
    {
        // All four lists are copied under one lock, so they belong to the same moment and the slow
        // recognition below does not hold mutex_.
        std::lock_guard lock(mutex_);
        micConfirmed = microphoneConfirmedSegments_;
        systemConfirmed = systemConfirmedSegments_;
        micUnconfirmed = microphoneUnconfirmedSegments_;
        systemUnconfirmed = systemUnconfirmedSegments_;
    }
    std::vector<RecordingSegment> segments;
    QStringList texts;
    for (const auto& segment : micConfirmed) {
        segments.push_back(convertStreamSegment(segment, 0));
        // The raw text is collected here while the segment holds the cleaned one; finish() cleans
        // the joined text later and keeps the raw form for the metadata.
        texts << segment.text;
    }
    for (const auto& segment : systemConfirmed) {
        segments.push_back(convertStreamSegment(segment, 1));
        texts << segment.text;
    }
    const auto addTail = [&](const std::vector<AxTranscriptionSegment>& unconfirmed, bool system) {
        // An empty list means that the stream has confirmed everything it heard from this source,
        // so nothing has to be recognized again.
        if (unconfirmed.empty()) {
            return;
        }
        const std::vector<float> recorded =
            callOnMainThread(this, [this, system] {
                return system ? recorder_.systemFloatData() : recorder_.microphoneFloatData();
            }).value_or(std::vector<float>{});
        const std::vector<float> tail = tailFrom(recorded, unconfirmed.back().start);
        if (tail.empty()) {
            return;
        }
        Recognition recognition = recognizeLocally(tail, system ? 1 : 0);
        segments.insert(segments.end(), recognition.transcript.segments.begin(),
                        recognition.transcript.segments.end());
        for (const QString& text : recognition.rawSegmentTexts) {
            texts << text;
        }
    };
    addTail(micUnconfirmed, false);
    // The system audio's end is recognized only if the mode records it, which saves a pass of the
    // engine otherwise.
    if (mode.useSystemAudio) {
        addTail(systemUnconfirmed, true);
    }

    std::stable_sort(segments.begin(), segments.end(),
                     [](const RecordingSegment& a, const RecordingSegment& b) { return a.start < b.start; });
    // Cleaning can leave a segment with no text at all, and such segments are dropped from the
    // result.
    std::erase_if(segments, [](const RecordingSegment& segment) { return segment.text.isEmpty(); });
    return Transcript{texts.join(u' '), std::move(segments)};
}

Transcript WhisperState::whisperResult(const std::vector<float>& working, const QStringList& hints) {
    // The model is loaded only when needed. A failed load is logged and not returned: without a
    // context rawTranscribeWithLogging() gives an empty transcript, and the recording is still
    // finished.
    if (!isActiveModelLoaded()) {
        if (!loadModel()) {
            Logging::error({"Could not load active model"});
        }
    }
    Transcript result = rawTranscribeWithLogging(working, std::nullopt, hints);
    // The unload is scheduled after the transcription, so its delay does not run down while the
    // model is still at work.
    scheduleModelUnloadTimer();
    return result;
}

// Recognizes with the ax engine and returns the cleaned segments next to their raw texts, one raw
// text per segment in the same order. A missing engine, an error and a missing answer all give an
// empty recognition.
WhisperState::Recognition WhisperState::recognizeLocally(const std::vector<float>& samples,
                                                         std::optional<qint64> speaker) {
    // The local shared pointer keeps the engine alive through the call, even if coreMLEngine_ is
    // replaced in the meantime.
    std::shared_ptr<AxEngine> engine;
    {
        std::lock_guard lock(mutex_);
        engine = coreMLEngine_;
    }
    if (!engine) {
        return {};
    }
    auto result = engine->transcribe(samples, decodingOptions(modeManager_.activeMode().language));
    if (!result) {
        Logging::error({QStringLiteral("Error transcribing audio ") + result.error()});
        return {};
    }
    // A call without an error can still carry no answer, so this is checked before the value is
    // dereferenced.
    if (!result.value()) {
        return {};
    }
    const AxTranscriptionResult& answer = *result.value();
    Recognition recognition;
    recognition.transcript.text = answer.text;
    for (const AxTranscriptionSegment& segment : answer.segments) {
        recognition.transcript.segments.push_back(convertStreamSegment(segment, speaker));
        recognition.rawSegmentTexts.push_back(segment.text);
    }
    return recognition;
}

Transcript WhisperState::transcribeLocally(const std::vector<float>& samples, std::optional<qint64> speaker,
                                           const QStringList& /*vocabulary: the engine takes no prompt*/) {
    return recognizeLocally(samples, speaker).transcript;
}

// The variant for the live loop, which shows the text at once and therefore needs it cleaned. The
// segments stay as they came. whisperResult() uses the raw variant because finish() does the
// cleaning.
Transcript WhisperState::transcribeWithLogging(const std::vector<float>& samples,
                                               const std::optional<QString>& prompt,
                                               const QStringList& vocabulary) {
    Transcript result = rawTranscribeWithLogging(samples, prompt, vocabulary);
    result.text = cleanUpText(result.text);
    return result;
}

Transcript WhisperState::rawTranscribeWithLogging(const std::vector<float>& samples,
                                                  const std::optional<QString>& prompt,
                                                  const QStringList& vocabulary) {
    const Mode mode = modeManager_.activeMode();
    const std::optional<Model> voice = modeManager_.activeVoiceModel();
    Logging::debug({QStringLiteral("Starting transcribe of %1 with mode %2, using engine %3")
                        .arg(qint64(samples.size()))
                        .arg(mode.name, engineName(voice))});
    // The ax engine is done here, before localTranscriptionMutex_ is taken; only work on the
    // shared whisper context is serialized.
    if (voice && voice->engine == EngineType::ax) {
        return transcribeLocally(samples, std::nullopt, vocabulary);
    }
    // A given prompt replaces the vocabulary and is not added to it. Without one, the words "Qt"
    // and "Ada" become the prompt "Qt, Ada", and an empty list gives an empty prompt.
    const QString promptText = prompt.value_or(vocabulary.join(QStringLiteral(", ")));
    // The live loop and the stop pipeline may both transcribe: each transcription and the read
    // of its result go together.
    std::lock_guard transcription(localTranscriptionMutex_);
    std::shared_ptr<WhisperContext> context;
    {
        // mutex_ is taken inside localTranscriptionMutex_. Code that already holds mutex_ must not
        // start a transcription, or two threads could wait for each other.
        std::lock_guard lock(mutex_);
        context = whisperContext_;
    }
    if (!context) {
        return {};
    }
    context->transcribe(samples, promptText, mode.language, mode.translateToEnglish, false).wait();
    {
        // whisperContext_ may have changed while the transcription ran, because mutex_ was free
        // during the wait. It is read again, and if the context is gone the transcript is empty.
        std::lock_guard lock(mutex_);
        context = whisperContext_;
    }
    if (!context) {
        return {};
    }
    return context->readTranscript(false).get();
}
