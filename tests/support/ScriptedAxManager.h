#pragma once

// An AxManager that answers what the test scripted: the frontmost application, the focused
// element and the names in the front window. Counts how often the names were asked for.

#include "Context/AxManager.h"

#include <QFuture>
#include <atomic>
#include <functional>

class ScriptedAxManager : public AxManager {
public:
    std::optional<WorkspaceApplication> workspaceApplication;
    std::optional<QString> focusedElementDescription;
    QStringList namesAndUsernames;
    std::atomic<int> namesRequests = 0;
    // When set, answers the names instead of `namesAndUsernames` (for answers that come later).
    std::function<QFuture<QStringList>()> namesSource;

    void putInFront(const QString& name, std::optional<QString> url = std::nullopt) {
        workspaceApplication = WorkspaceApplication{name, url, std::nullopt};
    }

    std::optional<WorkspaceApplication> getWorkspaceApplication() override { return workspaceApplication; }
    std::optional<QString> getFocusedElementDescription() override { return focusedElementDescription; }
    QFuture<QStringList> collectNamesAndUsernames() override {
        ++namesRequests;
        if (namesSource) {
            return namesSource();
        }
        return QtFuture::makeReadyFuture(namesAndUsernames);
    }
};
