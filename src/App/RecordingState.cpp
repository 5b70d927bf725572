/*
 * Maps each recording state to a fixed name.
 */
#include "App/RecordingState.h"

QString recordingStateName(RecordingState state) {
    switch (state) {
    case RecordingState::initializing:
        return QStringLiteral("initializing");
    case RecordingState::ready:
        return QStringLiteral("ready");
    case RecordingState::recording:
        return QStringLiteral("recording");
    case RecordingState::processing:
        return QStringLiteral("processing");
    case RecordingState::printing:
        return QStringLiteral("printing");
    case RecordingState::complete:
        return QStringLiteral("complete");
    }
    // Reached only by a value outside the enumeration, which gives a null string; with no default
    // label, compilers can warn about an unhandled state.
    return {};
}
