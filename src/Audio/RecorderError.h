#pragma once

// Why a recording could not start.

#include <QString>
#include <variant>

struct RecorderError {
    enum class Kind {
        couldNotFindAudioDevice,
        deviceRecordPermissionNotGranted,
        couldNotAddAudioInput,
        couldNotAddAudioOutput,
        couldNotStartRecording,
        audioDeviceNotAvailable,
        // No sound server answers (it is not running, or it went away).
        soundServerUnavailable,
    };
    Kind kind;
    QString deviceID; // couldNotFindAudioDevice only

    QString errorDescription() const;
    friend bool operator==(const RecorderError&, const RecorderError&) = default;
};
