#pragma once

// The history's list of past recordings and the selection the history window follows. The
// recordings of the "recordings" folder are listed newest first by folder name: the newest 50
// when the window is shown, all of them when the list reaches its end (read on a worker thread).
// A saved recording (`recordingSaved` with its folder) refreshes the entry of the same folder or
// goes to the front; until all are listed, the list keeps the newest 50 only. Every published value changes
// on the main thread only, and announces itself through `changed`.

#include "Core/NotificationCenter.h"
#include "History/Recording.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QUuid>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

class HistoryManager : public QObject {
    Q_OBJECT
public:
    static constexpr int pageSize = 50;

    struct DeleteOutcome {
        int deleted = 0;
        // One line per recording that could not be deleted, with the reason.
        QStringList failures;
    };

    explicit HistoryManager(QObject* parent = nullptr);
    ~HistoryManager() override;

    const std::vector<Recording>& recordings() const { return recordings_; }
    // A fresh identifier at first, which matches no recording.
    QUuid selectedRecordingID() const { return selectedRecordingID_; }
    void setSelectedRecordingID(const QUuid& id);
    const QList<QUuid>& selectedRecordingIDs() const { return selectedRecordingIDs_; }
    int totalRecordingCount() const { return totalRecordingCount_; }
    bool allPulled() const { return allPulled_; }
    const Recording* selectedRecording() const;

    // The newest page, then the first of it selected (two main-queue turns later).
    void loadRecordings();
    // Every recording, read on a worker thread; the list, `allPulled` and then `done` change on
    // the main thread. Saves and deletions made while it reads are kept in the new list. A result
    // overtaken by loadRecordings() is dropped (`done` still runs).
    void loadAllRecordings(std::function<void()> done = {});

    // Newest first; at most `limit` unless `all`. None when the recordings folder cannot be
    // listed (logged and reported). Any thread.
    static std::optional<std::vector<Recording>> fetchRecordings(int limit, bool all);
    // The recording of a folder, none without meta.json; output-converted.wav is played when
    // present, else output.wav. Any thread.
    static std::optional<Recording> loadRecording(const QString& folder);

    // Applied on the main queue after the caller returns. With `multiSelect` the range from the
    // last selected row to this one joins the selection; without, this one alone is selected.
    void selectRecording(const Recording& recording, bool multiSelect = false);
    void selectFirstRecording();

    // Deletes the folders of the selected recordings. Only folders directly inside the
    // recordings folder are removed, never through a symbolic link; the total drops by what was
    // really deleted. Main thread.
    DeleteOutcome deleteSelectedRecordings();

    // The `recordingSaved` handler: reads the folder on the history's worker, after every load
    // and save before it, then changes the list on the main thread.
    void handleRecordingSaved(const QVariant& object);

Q_SIGNALS:
    void recordingsChanged();
    void selectionChanged();
    void countChanged();

private:
    // Main queue: the saved recording joins the list, or replaces its older entry.
    void listSavedRecording(Recording recording);
    // True when the recording was new to the list (inserted at the front).
    bool applySavedRecording(Recording recording);
    void applySelection(const QUuid& requested, bool multiSelect);
    // Loading everything gives every recording a new identifier: the selection (and selections
    // still on their way) follow their folders into the new list.
    void carryIdentifiers(const std::vector<Recording>& list);
    std::optional<QString> removeRecordingFolder(const QString& folder) const;

    std::vector<Recording> recordings_;
    QUuid selectedRecordingID_ = QUuid::createUuid();
    QList<QUuid> selectedRecordingIDs_;
    int totalRecordingCount_ = 0;
    bool allPulled_ = false;
    // What happened while a background load was reading, re-applied to its result.
    int loadGeneration_ = 0;
    int backgroundLoads_ = 0;
    std::map<QUuid, QUuid> carriedIDs_;
    std::map<QString, Recording> savedDuringLoad_;
    std::set<QString> deletedDuringLoad_;
    Observation savedObservation_;
    QThreadPool pool_;
};
