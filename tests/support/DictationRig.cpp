/*
 * Builds the dictation pipeline from its parts, in the order in which they need one another, and
 * drives it from the test's thread. start() runs the state's startRecording() on a second thread
 * while the event loop here serves queued work; feed() then hands samples to the fake microphone,
 * and recordAndStop() waits for the completion counter to rise. The counter is atomic and the list
 * of saved folders has a mutex, so both can be read while another thread changes them.
 */
#include "support/DictationRig.h"

#include "Core/AppEvents.h"
#include "Core/WavEncoding.h"
#include "Models/Model.h"
#include "support/TestEnvironment.h"
#include "support/WhisperModelFixture.h"

#include <QDir>
#include <QFileInfo>
#include <future>
#include <thread>

DictationRig::DictationRig(std::shared_ptr<AudioBackend> givenBackend) {
    if (givenBackend) {
        backend = std::move(givenBackend);
    } else {
        auto fake = std::make_shared<FakeAudioBackend>();
        // Borrowed from the shared pointer that `backend` keeps. It stays null when a backend is
        // passed in, so feed() may be called only with the fake one, whose device "mic" is
        // selected here.
        fakeBackend = fake.get();
        backend = fake;
        AudioSettings::selectedDeviceID.write(QStringLiteral("mic"));
    }
    audioManager = std::make_unique<AudioManager>(backend);
    modelManager = std::make_unique<ModelManager>();
    axManager = std::make_unique<AxManager>();
    modeManager = std::make_unique<ScriptedModeManager>(*modelManager, *axManager);
    // The active mode is asked when the recorder calls this, not now, so a test can change the
    // scripted mode between recordings.
    recorder = std::make_unique<Recorder>([this] { return modeManager->activeMode().useSystemAudio; },
                                          *audioManager, backend);
    settingsManager = std::make_unique<SettingsManager>();
    whisperState = std::make_unique<WhisperState>([this] { ++completions_; }, *recorder, *modeManager,
                                                  *modelManager, *settingsManager, *axManager);
    savedObservation_ = observeNotificationScoped(AppEvent::recordingSaved, [this](const QVariant& object) {
        std::lock_guard lock(mutex_);
        saved_.push_back(object.toUrl());
    });
    settle();
}

DictationRig::~DictationRig() {
    // Left to themselves, the private members and the mode manager, declared after the recorder,
    // would be destroyed before it. Ending the state and then the recorder here keeps the counter,
    // the mutex and the mode manager alive for their callbacks.
    whisperState.reset();
    recorder.reset();
}

std::vector<QUrl> DictationRig::savedFolders() const {
    std::lock_guard lock(mutex_);
    return saved_;
}

bool DictationRig::runInBackground(const std::function<void()>& work, std::chrono::milliseconds timeout) {
    // Shared with the thread, because after a timeout the thread is detached and may set the flag
    // when this call has long returned.
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([work, done] {
        work();
        *done = true;
    });
    const bool finished = TestEnvironment::waitUntil([&] { return done->load(); }, timeout);
    if (finished) {
        thread.join();
    } else {
        thread.detach();
    }
    return finished;
}

bool DictationRig::waitForCompletions(int count, std::chrono::milliseconds timeout) {
    return TestEnvironment::waitUntil([&] { return completions_.load() >= count; }, timeout);
}

void DictationRig::settle() {
    // Queued work can queue more work, so one round would not be enough; five let a short chain
    // run out. Work that another thread posts later is not waited for.
    for (int i = 0; i < 5; ++i) {
        TestEnvironment::processEvents();
    }
}

QString DictationRig::openRecordingFolder() {
    return recorder->createRecordingFolder().value_or(QString());
}

bool DictationRig::installWhisperModel(const Model& model, const WhisperModelShape& shape) {
    const QString path = model.localURL();
    QDir().mkpath(QFileInfo(path).absolutePath());
    return WhisperModelFixture::write(path, shape);
}

void DictationRig::feed(const std::vector<float>& samples) {
    fakeBackend->deliverSamples(QStringLiteral("mic"), samples);
}

Result<void, RecorderError> DictationRig::start() {
    Result<void, RecorderError> result;
    runInBackground([&] { result = whisperState->startRecording(); });
    settle();
    return result;
}

bool DictationRig::recordAndStop(const std::vector<float>& samples) {
    // Counted before the start, so that earlier dictations do not satisfy the wait: after two
    // completions it waits for the third.
    const int before = completions();
    if (!start()) {
        return false;
    }
    feed(samples);
    whisperState->stopRecording();
    return waitForCompletions(before + 1);
}

QString DictationRig::writeAudioFile(const std::vector<float>& samples, const QString& name) {
    const QString path = QDir(TestEnvironment::home()).filePath(name);
    return writeWAVFile(samples, path) ? path : QString();
}

QString DictationRig::lastSavedFolder() const {
    std::lock_guard lock(mutex_);
    return saved_.empty() ? QString() : saved_.back().toLocalFile();
}
