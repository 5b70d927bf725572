#pragma once

// Workspace double: answers the applications it was given and records how often it was asked.

#include "Platform/Workspace.h"

#include <QMap>

class FakeWorkspace final : public Workspace {
public:
    std::optional<RunningApplication> frontmostApplication() override {
        ++frontmostRequests;
        return frontmost;
    }
    std::optional<RunningApplication> runningApplication(qint64 processIdentifier) override {
        const auto found = applications.find(processIdentifier);
        if (found != applications.end()) {
            return *found;
        }
        return std::nullopt;
    }
    QIcon iconForFile(const QString& path) override {
        iconPaths.append(path);
        return icon;
    }

    std::optional<RunningApplication> frontmost;
    QMap<qint64, RunningApplication> applications;
    QIcon icon;
    QStringList iconPaths;
    int frontmostRequests = 0;
};
