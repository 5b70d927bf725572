#pragma once

// The dictation pipeline wired for tests: a sound-server double (or the real one) behind the
// real audio manager and recorder, the real model catalogue, settings store and accessibility
// manager, a mode manager with a scripted active mode, and the dictation state itself with its
// completion callback and recordingSaved counted.

#include "App/WhisperState.h"
#include "Audio/AudioManager.h"
#include "Audio/Recorder.h"
#include "Context/AxManager.h"
#include "Core/NotificationCenter.h"
#include "Core/SettingsManager.h"
#include "Models/ModelManager.h"
#include "support/FakeAudioBackend.h"
#include "support/ScriptedModeManager.h"
#include "support/WhisperModelFixture.h"

#include <QUrl>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class DictationRig {
public:
    // With no backend given, a FakeAudioBackend is used (reachable through `fakeBackend`).
    explicit DictationRig(std::shared_ptr<AudioBackend> backend = nullptr);
    ~DictationRig();

    std::shared_ptr<AudioBackend> backend;
    FakeAudioBackend* fakeBackend = nullptr;
    std::unique_ptr<AudioManager> audioManager;
    std::unique_ptr<Recorder> recorder;
    std::unique_ptr<ModelManager> modelManager;
    std::unique_ptr<AxManager> axManager;
    std::unique_ptr<ScriptedModeManager> modeManager;
    std::unique_ptr<SettingsManager> settingsManager;
    std::unique_ptr<WhisperState> whisperState;

    int completions() const { return completions_.load(); }
    std::vector<QUrl> savedFolders() const;
    // Runs `work` on a thread of its own while the event loop runs; false on timeout.
    bool runInBackground(const std::function<void()>& work,
                         std::chrono::milliseconds timeout = std::chrono::milliseconds(240000));
    // Waits until the completion callback has run `count` times in all.
    bool waitForCompletions(int count, std::chrono::milliseconds timeout = std::chrono::milliseconds(240000));
    // Lets the queued main-thread work of the state run.
    void settle();
    // Opens a recording folder in the recorder, as a capture start does.
    QString openRecordingFolder();
    // Delivers 16 kHz mono samples to the fake microphone, as the sound server would.
    void feed(const std::vector<float>& samples);
    // Starts a recording from a background task, as the dictation control does.
    Result<void, RecorderError> start();
    // Records `samples` and stops; true once the completion callback has run.
    bool recordAndStop(const std::vector<float>& samples);
    // Writes a 16 kHz WAV file below the home folder and returns its path.
    static QString writeAudioFile(const std::vector<float>& samples,
                                  const QString& name = QStringLiteral("input.wav"));
    // The folder of the last saved recording, or empty.
    QString lastSavedFolder() const;
    // Writes the test whisper.cpp model where the catalogue's model expects its file.
    static bool installWhisperModel(const Model& model, const WhisperModelShape& shape = {});

private:
    std::atomic<int> completions_ = 0;
    mutable std::mutex mutex_;
    std::vector<QUrl> saved_;
    Observation savedObservation_;
};
