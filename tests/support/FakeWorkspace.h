#pragma once

// Workspace double: answers the applications it was given and records how often it was asked.
// `beforeFrontmostAnswer`, when set, runs on the asking thread before the frontmost application
// is answered (a test can hold the answer there, as a slow desktop would).

#include "Platform/Workspace.h"

#include <QMap>
#include <atomic>
#include <functional>

class FakeWorkspace final : public Workspace {
public:
    std::optional<RunningApplication> frontmostApplication() override {
        ++frontmostRequests;
        if (beforeFrontmostAnswer) {
            beforeFrontmostAnswer();
        }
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
    std::vector<InstalledApplication> installedApplications() override { return installed; }
    QIcon iconForFile(const QString& path) override {
        iconPaths.append(path);
        return icons.value(path, icon);
    }

    std::function<void()> beforeFrontmostAnswer;
    std::optional<RunningApplication> frontmost;
    bool menuBarOwnerIsFrontmost = true;
    std::optional<RunningApplication> menuBarOwner;
    QMap<qint64, RunningApplication> applications;
    std::vector<InstalledApplication> installed;
    QIcon icon;                 // the icon of every file not in `icons`
    QMap<QString, QIcon> icons; // by file
    QStringList iconPaths;
    std::atomic<int> frontmostRequests = 0;
};
