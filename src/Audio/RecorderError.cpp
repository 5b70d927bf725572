/*
 * Picks the English text for a recording failure from its kind. The missing-device text also
 * includes deviceID; the other texts are fixed and ignore that field.
 */
#include "Audio/RecorderError.h"

QString RecorderError::errorDescription() const {
    // There is no default case, so a compiler that warns about unhandled enumerators can point to
    // a Kind added without a text.
    switch (kind) {
    case Kind::couldNotFindAudioDevice:
        // The ID goes in exactly as stored, so whoever sets this kind must fill deviceID too.
        return QStringLiteral("Could not find the audio device with ID ") + deviceID +
               QStringLiteral(". Please check your device settings and try again.");
    case Kind::deviceRecordPermissionNotGranted:
        return QStringLiteral(
            "Permission to record audio with device was not granted. Please allow access in your "
            "device settings and try again.");
    case Kind::couldNotAddAudioInput:
        return QStringLiteral(
            "Could not add audio input. Please check that your device is connected and try again. "
            "Open the Sound settings on your device to you are seeing audio input.");
    case Kind::couldNotAddAudioOutput:
        return QStringLiteral("Could not add audio output. Please check your device settings and try again.");
    case Kind::couldNotStartRecording:
        return QStringLiteral("Could not start recording. Please check your device settings and try again.");
    case Kind::audioDeviceNotAvailable:
        return QStringLiteral(
            "The audio device is not available or in use by another application. Please check "
            "your device settings and try again.");
    case Kind::soundServerUnavailable:
        return QStringLiteral(
            "Could not reach the sound server. Please check that the sound service (PulseAudio or "
            "PipeWire) is running and try again.");
    }
    // Reached only if kind holds a value outside the enumerators; the caller then gets a null, and
    // so empty, string.
    return {};
}
