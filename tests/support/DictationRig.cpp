#include "support/DictationRig.h"

#include "Core/AppEvents.h"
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
        fakeBackend = fake.get();
        backend = fake;
    }
    audioManager = std::make_unique<AudioManager>(backend);
    modelManager = std::make_unique<ModelManager>();
    axManager = std::make_unique<AxManager>();
    modeManager = std::make_unique<ScriptedModeManager>(*modelManager, *axManager);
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
    whisperState.reset();
    recorder.reset();
}

std::vector<QUrl> DictationRig::savedFolders() const {
    std::lock_guard lock(mutex_);
    return saved_;
}

bool DictationRig::runInBackground(const std::function<void()>& work, std::chrono::milliseconds timeout) {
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
    for (int i = 0; i < 5; ++i) {
        TestEnvironment::processEvents();
    }
}

QString DictationRig::openRecordingFolder() {
    return recorder->createRecordingFolder().value_or(QString());
}

bool DictationRig::installWhisperModel(const Model& model) {
    const QString path = model.localURL();
    QDir().mkpath(QFileInfo(path).absolutePath());
    return WhisperModelFixture::write(path);
}
