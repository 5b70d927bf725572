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
    std::optional<RunningApplication> menuBarOwningApplication() override {
        return menuBarOwnerIsFrontmost ? frontmost : menuBarOwner;
    }
    std::vector<RunningApplication> runningApplications(const QString& bundleIdentifier) override {
        std::vector<RunningApplication> found;
        for (const RunningApplication& application : applications) {
            if (application.bundleIdentifier == bundleIdentifier) {
                found.push_back(application);
            }
        }
        return found;
    }
    QIcon iconForFile(const QString& path) override {
        iconPaths.append(path);
        return icon;
    }

    std::optional<RunningApplication> frontmost;
    bool menuBarOwnerIsFrontmost = true;
    std::optional<RunningApplication> menuBarOwner;
    QMap<qint64, RunningApplication> applications;
    QIcon icon;
    QStringList iconPaths;
    int frontmostRequests = 0;
};
