#pragma once

// The live text shown while recording (a cloud stream, the CoreML-style stream transcribers or
// the local loop over energy chunks). The dictation state starts it when a recording begins in a
// mode with `realtimeOutput` on and ends it at stop and cancel. Without one installed, such a
// recording simply shows no live text and is transcribed whole at stop.

class LiveTranscription {
public:
    virtual ~LiveTranscription() = default;

    // Runs on a background task once the state is `recording`; may run until the state leaves
    // `recording`. Publishes what it hears through the dictation state's live-text setters.
    virtual void run() = 0;
    // Stops and drops the stream transcribers; waits until they have stopped.
    virtual void stopStreamTranscribers() = 0;
    // Closes the cloud streaming sessions; returns at once.
    virtual void closeWebSocketSessions() = 0;
};
