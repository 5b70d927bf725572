#pragma once

// The named events the application's parts exchange on the default notification center, and
// the two calls to post and observe them. An event carries at most one small object: a bool,
// a URL or a 32-bit integer, as the table of each event says; observers read everything else
// from the shared managers.

#include "Core/NotificationCenter.h"

namespace AppEvent {
inline const EventName settingsPresented = QStringLiteral("settingsPresented");
inline const EventName settingsUpdated = QStringLiteral("settingsUpdated");
inline const EventName recordingStarted = QStringLiteral("recordingStarted");
inline const EventName recordingComplete = QStringLiteral("recordingComplete");
inline const EventName recordingDeleted = QStringLiteral("recordingDeleted");
inline const EventName recordingSaved = QStringLiteral("recordingSaved");                 // folder URL or none
inline const EventName cancelRecording = QStringLiteral("cancelRecording");
inline const EventName continueRecording = QStringLiteral("continueRecording");
inline const EventName realtimeTextUpdate = QStringLiteral("realtimeTextUpdate");
inline const EventName modeChangeShow = QStringLiteral("modeChangeShow");                 // bool
inline const EventName modeStateUpdated = QStringLiteral("modeStateUpdated");
inline const EventName modeActiveUpdate = QStringLiteral("modeActiveUpdate");             // bool true
inline const EventName whisperStateChange = QStringLiteral("whisperStateChange");
inline const EventName modelDownloadComplete = QStringLiteral("modelDownloadComplete");
inline const EventName menubarConfigurationChange = QStringLiteral("menubarConfigurationChange");
inline const EventName startTranscribeFromFile = QStringLiteral("startTranscribeFromFile"); // file URL
inline const EventName activeTranscribeProgressUpdate =
    QStringLiteral("activeTranscribeProgressUpdate"); // qint32 percentage
inline const EventName historyWindowClosed = QStringLiteral("historyWindowClosed");
inline const EventName navigateUp = QStringLiteral("navigateUp");
inline const EventName navigateDown = QStringLiteral("navigateDown");
inline const EventName actionSubmit = QStringLiteral("actionSubmit");
} // namespace AppEvent

// Posts the event on the default center; observers run before this returns.
void postNotification(const EventName& name, const QVariant& object = {});

// Observes the event for the life of the process.
void observeNotification(const EventName& name, EventHandler handler);

// Observes the event until the returned observation is destroyed.
[[nodiscard]] Observation observeNotificationScoped(const EventName& name, EventHandler handler);
