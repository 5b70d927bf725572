/*
 * Keeps a list of input devices in step with the sound server and settles which one is used,
 * through a repeating timer that queues its work on the main queue. Choices live in the user
 * defaults under the server's source names, while the published list is a cache rebuilt on each
 * refresh. Decisions about which input to open or store query the server directly instead of
 * relying on that cache. Volumes are saved before a change and put back afterwards, with one
 * remembered value for an input and one for the output.
 */
#include "Audio/AudioManager.h"

#include "Core/TimeUtilities.h"
#include "Foundation/Logging.h"
#include "Platform/MainQueue.h"

#include <cmath>
#include <utility>

namespace {

float clampVolume(float volume) {
    // The negated test also turns NaN into 0; a plain "less than 0" would let it through to the
    // server.
    if (!(volume >= 0.0f)) {
        volume = 0.0f;
    }
    return std::min(volume, 1.0f);
}

AudioManager::Errors toErrors(const AudioBackendError& error) {
    using Kind = AudioManager::Errors::Kind;
    switch (error.kind) {
    case AudioBackendError::Kind::noSuchDevice:
        return {Kind::noDevice, 0};
    case AudioBackendError::Kind::unsupportedProperty:
        return {Kind::unsupportedProperty, 0};
    default:
        // Other backend errors keep their numeric kind as the status, so the logged text still
        // tells them apart.
        return {Kind::operationFailed, int32_t(error.kind)};
    }
}

} // namespace

QString AudioManager::Errors::description() const {
    switch (kind) {
    case Kind::operationFailed:
        return QStringLiteral("operationFailed(%1)").arg(status);
    case Kind::unsupportedProperty:
        return QStringLiteral("unsupportedProperty");
    case Kind::immutableProperty:
        return QStringLiteral("immutableProperty");
    case Kind::noDevice:
        return QStringLiteral("noDevice");
    }
    return {};
}

AudioManager::AudioManager(std::shared_ptr<AudioBackend> backend, QObject* parent)
    : QObject(parent), backend_(std::move(backend)) {
    connect(&timer_, &QTimer::timeout, this, [this] {
        // The refresh only queues the rebuild, so the validation runs first. A default it stores
        // is therefore already in place when the rebuild looks up the selected device's name.
        MainQueue::async(this, [this] {
            refreshAudioInputDevices();
            validateSelectedDevice();
        });
    });
    // The first rebuild is queued as well, so the list is still empty when the constructor returns
    // and listeners can connect before it fills.
    refreshAudioInputDevices();
    startDeviceRefreshTimer();
}

void AudioManager::startDeviceRefreshTimer() {
    // Milliseconds: the devices are looked at every five seconds until the timer is stopped.
    timer_.setInterval(5000);
    timer_.start();
}

void AudioManager::stopDeviceRefreshTimer() {
    timer_.stop();
}

void AudioManager::refreshAudioInputDevices() {
    MainQueue::async(this, [this] { rebuildDeviceList(); });
}

void AudioManager::rebuildDeviceList() {
    // Listeners are told of the emptied list and again after each device, so three inputs cause
    // four signals and a listener may see a partial list. If the server cannot be asked, the list
    // stays empty.
    audioInputDevices_.clear();
    Q_EMIT audioInputDevicesChanged();
    if (auto sources = backend_->inputSources()) {
        for (const auto& source : sources.value()) {
            audioInputDevices_.push_back(AudioDevice{source.index, source.description, source.name});
            Q_EMIT audioInputDevicesChanged();
        }
    } else {
        Logging::debug({QStringLiteral("Could not list input devices: ") + sources.error().description});
    }
    // Written only when the description differs, which avoids a write on every refresh. While the
    // device is missing, getSelectedDevice() gives none and the last known name is kept.
    if (const auto selected = getSelectedDevice();
        selected && selected->name != AudioSettings::selectedDeviceName.read()) {
        AudioSettings::selectedDeviceName.write(selected->name);
    }
    // Whole seconds, so two rebuilds within one second carry the same stamp, though the signal is
    // sent for both.
    audioInputDevicesUpdatedStamp_ = QString::number(currentTimeMillis() / 1000);
    Q_EMIT audioInputDevicesUpdatedStampChanged();
}

namespace {

std::optional<AudioSourceInfo> findInput(const std::vector<AudioSourceInfo>& inputs, const QString& name) {
    for (const auto& input : inputs) {
        // An empty name stands for "nothing chosen" or "no default" and must not match a source.
        if (!name.isEmpty() && input.name == name) {
            return input;
        }
    }
    return std::nullopt;
}

} // namespace

void AudioManager::validateSelectedDevice() {
    const auto inputs = backend_->inputSources();
    if (!inputs) {
        return; // no sound server: nothing is known about the devices
    }
    const bool followsDefault = AudioSettings::useDefaultAudioDevice.read();
    if (!findInput(inputs.value(), AudioSettings::selectedDeviceID.read())) {
        // A device the user chose stays chosen: recordings use the default input until it is back.
        Logging::info({followsDefault ? "selectedDevice not available, updating to default"
                                      : "selectedDevice not available, recording from the default input"});
    }
    // Done even when the stored device is present, because the default may have moved to another
    // input since the last check.
    if (followsDefault) {
        updateToDefaultDevice();
    }
}

void AudioManager::updateToDefaultDevice() {
    const auto defaultSource = backend_->defaultSourceName();
    if (!defaultSource || defaultSource->isEmpty()) {
        return;
    }
    // Stops here in the usual case, before the server is asked for its inputs and the defaults are
    // written again.
    if (*defaultSource == AudioSettings::selectedDeviceID.read()) {
        return;
    }
    // Without a microphone the server's default is the monitor of an output, which is not an
    // input: it is never stored as the choice.
    const auto inputs = backend_->inputSources();
    if (!inputs || !findInput(inputs.value(), *defaultSource)) {
        return;
    }
    logInfo(QStringLiteral("Updating to default device ") + *defaultSource);
    AudioSettings::selectedDeviceID.write(*defaultSource);
}

std::optional<AudioDevice> AudioManager::recordingInputDevice() const {
    const auto inputs = backend_->inputSources();
    // An empty list ends here, which makes taking the first input further down valid.
    if (!inputs || inputs.value().empty()) {
        return std::nullopt;
    }
    const auto device = [](const AudioSourceInfo& input) {
        return AudioDevice{input.index, input.description, input.name};
    };
    const QString defaultName = backend_->defaultSourceName().value_or(QString());
    const QString wanted =
        AudioSettings::useDefaultAudioDevice.read() ? defaultName : AudioSettings::selectedDeviceID.read();
    // With "usb" chosen but unplugged and "builtin" as the default, this finds nothing and
    // "builtin" is used. If the default is not among the inputs either, the first one listed is
    // taken. The stored choice is not touched on any of these paths.
    if (const auto chosen = findInput(inputs.value(), wanted)) {
        return device(*chosen);
    }
    const auto fallback = findInput(inputs.value(), defaultName).value_or(inputs.value().front());
    logInfo(QStringLiteral("The input device %1 is not available; recording from %2")
                .arg(wanted.isEmpty() ? QStringLiteral("(none chosen)") : wanted, fallback.name));
    return device(fallback);
}

bool AudioManager::microphoneAuthorizationStatus() {
    return backend_->recordingAllowed();
}

void AudioManager::requestMicrophoneAccess(const std::function<void(bool)>& completion) {
    // Called before this function returns, on the caller's thread, so `completion` must hold a
    // callable and callers cannot count on a delay.
    completion(backend_->recordingAllowed());
}

std::optional<AudioDevice> AudioManager::getSelectedDevice() const {
    const QString selected = AudioSettings::selectedDeviceID.read();
    // Searches the cached list, so the answer is as old as the last rebuild and is none before the
    // first one.
    for (const auto& device : audioInputDevices_) {
        if (device.uniqueID == selected) {
            return device;
        }
    }
    return std::nullopt;
}

Result<void, AudioManager::Errors> AudioManager::setInputVolume(const QString& sourceName, float volume) {
    auto written = backend_->setSourceVolume(sourceName, clampVolume(volume));
    if (!written) {
        return fail(toErrors(written.error()));
    }
    return {};
}

void AudioManager::saveInputVolume(const QString& sourceName) {
    // Dropped before the new reading, so that if it fails, a later restore does not apply a value
    // saved earlier, perhaps for another device.
    savedInputVolume_.reset();
    auto volume = backend_->sourceVolume(sourceName);
    if (!volume) {
        Logging::error(
            {QStringLiteral("Could not get input volume ") + toErrors(volume.error()).description()});
        return;
    }
    savedInputVolume_ = SavedInputVolume{sourceName, clampVolume(volume.value())};
}

void AudioManager::restoreInputVolume() {
    if (!savedInputVolume_) {
        return;
    }
    // The saved value is taken out before the write, so a failed restore is logged and not tried
    // again.
    const SavedInputVolume saved = *std::exchange(savedInputVolume_, std::nullopt);
    if (!setInputVolume(saved.sourceName, saved.volume)) {
        Logging::error({"Could not restore the input volume of", saved.sourceName});
    }
}

void AudioManager::saveOutputVolume() {
    const auto sink = backend_->defaultSinkName();
    // Both early returns leave a previously saved level in place, unlike saveInputVolume().
    if (!sink) {
        Logging::error({QStringLiteral("Could not get output volume ") +
                        Errors{Errors::Kind::noDevice, 0}.description()});
        return;
    }
    auto volume = backend_->sinkVolume(*sink);
    if (!volume) {
        Logging::error(
            {QStringLiteral("Could not get output volume ") + toErrors(volume.error()).description()});
        return;
    }
    lastOutputVolumeLevel_ = clampVolume(volume.value());
    Logging::debug({"[VOLUME ADJUST] Set last output volume level to", *lastOutputVolumeLevel_});
}

Result<void, AudioManager::Errors> AudioManager::setOutputVolume(float volume) {
    // The default sink is looked up on every call, so the level goes to whichever output is the
    // default at that moment.
    const auto sink = backend_->defaultSinkName();
    if (!sink) {
        return fail(Errors{Errors::Kind::noDevice, 0});
    }
    Logging::debug({"[VOLUME ADJUST] Set output volume to", volume});
    auto written = backend_->setSinkVolume(*sink, clampVolume(volume));
    if (!written) {
        return fail(toErrors(written.error()));
    }
    return {};
}

void AudioManager::restoreOutputVolume() {
    if (!lastOutputVolumeLevel_) {
        return;
    }
    Logging::debug({"[VOLUME ADJUST] Restore output volume to", *lastOutputVolumeLevel_});
    // The level is forgotten only after a successful write. On failure it remains, and calling
    // this again makes another attempt.
    if (setOutputVolume(*lastOutputVolumeLevel_)) {
        lastOutputVolumeLevel_.reset();
    } else {
        Logging::error({"[VOLUME ADJUST] Could not restore output volume"});
    }
}
