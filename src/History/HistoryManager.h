#pragma once

// The history list: the recordings of the "recordings" folder, newest first, a page at a time.
// A saved recording (`recordingSaved` with its folder) goes to the front of the list, or
// refreshes the entry of the same folder. Main thread.

#include "Core/NotificationCenter.h"
#include "History/Recording.h"

#include <QObject>
#include <QString>
#include <optional>
#include <vector>

class HistoryManager : public QObject {
    Q_OBJECT
public:
    static constexpr int pageSize = 50;

    explicit HistoryManager(QObject* parent = nullptr);

    const std::vector<Recording>& recordings() const { return recordings_; }
    std::optional<QString> selectedFolder() const { return selectedFolder_; }

    // Loads the first page and selects its first recording.
    void loadRecordings();
    void insertSavedRecording(const QString& folder);

    // The recording of a folder: meta.json and output-converted.wav when present, else output.wav.
    static Recording recordingAt(const QString& folder);

Q_SIGNALS:
    void recordingsChanged();

private:
    std::vector<Recording> recordings_;
    std::optional<QString> selectedFolder_;
    Observation savedObservation_;
};
