#pragma once

// The end of a dictation, on behalf of the application delegate: once the dictation state has
// written a transcription's files it calls onRecordingComplete(), which either delivers the
// transcript at once or lets the active mode's language model (local or cloud) rewrite it first,
// shows the answer while it streams in, delivers it and records it in the recording's metadata.
//
// A language model that fails (unreachable, an error reply, no model loaded, an empty answer)
// never leaves the dictation in `processing` or `printing`: the transcript is delivered instead
// (the client has shown why), and the metadata keeps no language-model result.
//
// Nothing empty is ever delivered, and the user's clipboard stays untouched then: an empty
// transcript completes the dictation without a text, so the recording window says that no voice
// was found; a recognition that failed (and said why), a rewrite of nothing that failed, and a
// dictation cancelled while it is processed or rewritten end in `ready` without delivery, also
// when the language model answers after the cancel.
//
// Threads: main thread. The rewrite runs on a worker thread of this object; destruction waits
// for a running local generation to end.

#include "Platform/UserDefaults.h"

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <functional>
#include <memory>

class CloudState;
class LlamaState;
class ModeManager;
class ModelManager;
class WhisperState;
struct Model;
struct Mode;

class DictationCompletion : public QObject {
    Q_OBJECT
public:
    // Where users can write for help; shown in the recording error alert when set.
    inline static const DefaultsKey<QString> supportEmailAddress{"supportEmailAddress", QString()};

    // The context captured when the dictation started.
    struct CapturedContext {
        QString clipboard;
        QString selection;
    };

    struct Services {
        WhisperState& whisperState;
        ModeManager& modeManager;
        ModelManager& modelManager;
        CloudState& cloudState;
        LlamaState& llamaState;
        std::function<CapturedContext()> capturedContext;
        std::function<void()> hideRecordingView;
        std::function<void(const QString& imageName)> setStatusIcon;
        // Waits until the local language model that the dictation's start began to load is ready
        // (called on the rewrite's worker thread).
        std::function<void()> waitForLanguageModel;
    };

    explicit DictationCompletion(Services services, QObject* parent = nullptr);
    ~DictationCompletion() override;

    void onRecordingComplete();
    void onRecordingError();

    // A new dictation (or file transcription) begins: an earlier cancel no longer applies.
    void beginDictation();
    // The user cancelled the dictation being processed: it delivers nothing.
    void cancelDictation();

    // Waits until a running rewrite has handed its work to the main thread (for shutdown and tests).
    void waitForBackgroundWork();

private:
    struct Run;
    void finishWithoutLanguageModel(const QString& text);
    void rewrite(const Mode& mode, const Model& model, const QString& transcript);
    void showPartial(const std::shared_ptr<Run>& run, const QString& answer);
    void finishWithAnswer(const QString& answer, const QString& contextPrompt, bool extractedFirst);
    void deliverTranscriptInstead(const QString& transcript);
    void finishWithoutText();
    void endWithoutDelivery();
    void hideRecordingViewIfWanted();

    Services services_;
    // Main thread.
    bool cancelled_ = false;
    std::shared_ptr<Run> currentRun_;
    QThreadPool pool_;
};
