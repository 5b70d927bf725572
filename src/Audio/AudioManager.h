#pragma once

// The input devices outside a recording: the published list, the chosen device (kept in the
// user defaults, optionally following the default input; never replaced by a monitor of an
// output, nor by another device while it is away), the input a recording opens, the permission
// to record, a save/set/restore of the volume of the input a recording uses and of the default
// output's volume.
// Lives on the main thread.

#include "Platform/AudioBackend.h"
#include "Platform/UserDefaults.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace AudioSettings {
inline const DefaultsKey<QString> selectedDeviceID{"selectedDeviceID", QString()};
inline const DefaultsKey<bool> useDefaultAudioDevice{"useDefaultAudioDevice", true};
// The description the chosen device had when it was last seen, to name it while it is away.
inline const DefaultsKey<QString> selectedDeviceName{"selectedDeviceName", QString()};
} // namespace AudioSettings

struct AudioDevice {
    uint32_t id = 0;  // the server's index of the source
    QString name;     // what the user sees
    QString uniqueID; // the server's name of the source, which the choice stores
};

class AudioManager : public QObject {
    Q_OBJECT
public:
    struct Errors {
        enum class Kind { operationFailed, unsupportedProperty, immutableProperty, noDevice };
        Kind kind;
        int32_t status = 0;
        QString description() const;
    };

    explicit AudioManager(std::shared_ptr<AudioBackend> backend, QObject* parent = nullptr);

    const std::vector<AudioDevice>& audioInputDevices() const { return audioInputDevices_; }
    const QString& audioInputDevicesUpdatedStamp() const { return audioInputDevicesUpdatedStamp_; }
    std::optional<float> lastOutputVolumeLevel() const { return lastOutputVolumeLevel_; }

    void startDeviceRefreshTimer();
    void validateSelectedDevice();
    void stopDeviceRefreshTimer();
    void updateToDefaultDevice();
    // Queues a rebuild of the list on the main queue and returns at once.
    void refreshAudioInputDevices();
    bool microphoneAuthorizationStatus();
    void requestMicrophoneAccess(const std::function<void(bool)>& completion);
    std::optional<AudioDevice> getSelectedDevice() const;
    // The input a recording opens now, asked of the server afresh: the chosen device (or, when
    // the choice follows it, the default input) when it is there; else the default input, else
    // the first input. Monitors of outputs are never inputs. A choice that is missing now is not
    // forgotten: the next recording takes it again once it is back. None without any input.
    std::optional<AudioDevice> recordingInputDevice() const;
    // The volume of the input `sourceName` (the server's name of a source), clamped to 0...1.
    Result<void, Errors> setInputVolume(const QString& sourceName, float volume);
    // Remembers the input's volume for restoreInputVolume(), which puts it back (once).
    void saveInputVolume(const QString& sourceName);
    void restoreInputVolume();
    void saveOutputVolume();
    Result<void, Errors> setOutputVolume(float volume);
    void restoreOutputVolume();

    std::shared_ptr<AudioBackend> backend() const { return backend_; }

Q_SIGNALS:
    void audioInputDevicesChanged();
    void audioInputDevicesUpdatedStampChanged();

private:
    void rebuildDeviceList();

    std::shared_ptr<AudioBackend> backend_;
    std::vector<AudioDevice> audioInputDevices_;
    QString audioInputDevicesUpdatedStamp_;
    std::optional<float> lastOutputVolumeLevel_;
    struct SavedInputVolume {
        QString sourceName;
        float volume = 0;
    };
    std::optional<SavedInputVolume> savedInputVolume_;
    QTimer timer_;
};
