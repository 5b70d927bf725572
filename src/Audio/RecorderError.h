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
    };
    Kind kind;
    QString deviceID; // couldNotFindAudioDevice only

    QString errorDescription() const;
    friend bool operator==(const RecorderError&, const RecorderError&) = default;
};
