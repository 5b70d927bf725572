/*
 * Holds the installed services behind one mutex. Each getter copies the shared pointer under the
 * lock, so a caller keeps its service alive even if another is installed meanwhile, and uses it
 * without holding the lock.
 */
#include "Context/ContextServices.h"

#include <mutex>

namespace {
std::mutex servicesMutex;
ContextServices installedServices;
std::shared_ptr<NameTagger> installedNameTagger;
} // namespace

void setContextServices(ContextServices services) {
    std::lock_guard lock(servicesMutex);
    // All four services are replaced together; a null member in the new set removes that service.
    installedServices = std::move(services);
}

std::shared_ptr<Workspace> sharedWorkspace() {
    std::lock_guard lock(servicesMutex);
    return installedServices.workspace;
}

std::shared_ptr<AxBackend> sharedAxBackend() {
    std::lock_guard lock(servicesMutex);
    return installedServices.axBackend;
}

std::shared_ptr<WindowList> sharedWindowList() {
    std::lock_guard lock(servicesMutex);
    return installedServices.windowList;
}

std::shared_ptr<BrowserUrlSource> sharedBrowserUrlSource() {
    std::lock_guard lock(servicesMutex);
    return installedServices.browserUrlSource;
}

void setNameTagger(std::shared_ptr<NameTagger> tagger) {
    std::lock_guard lock(servicesMutex);
    installedNameTagger = std::move(tagger);
}

std::shared_ptr<NameTagger> sharedNameTagger() {
    std::lock_guard lock(servicesMutex);
    return installedNameTagger;
}
