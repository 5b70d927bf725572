#pragma once

// The platform services context capture reads the desktop through. The application installs the
// platform's at start-up (tests install doubles); with a service missing, the reads that need it
// answer none. Safe to read from any thread; install before the first capture.

#include "Platform/AxBackend.h"
#include "Platform/BrowserUrlSource.h"
#include "Platform/NameTagger.h"
#include "Platform/WindowList.h"
#include "Platform/Workspace.h"

#include <memory>

struct ContextServices {
    std::shared_ptr<Workspace> workspace;
    std::shared_ptr<AxBackend> axBackend;
    std::shared_ptr<WindowList> windowList;
    std::shared_ptr<BrowserUrlSource> browserUrlSource;
};

void setContextServices(ContextServices services);

std::shared_ptr<Workspace> sharedWorkspace();
std::shared_ptr<AxBackend> sharedAxBackend();
std::shared_ptr<WindowList> sharedWindowList();
std::shared_ptr<BrowserUrlSource> sharedBrowserUrlSource();

// The tagger of names in captured text; installed apart from the readers above.
void setNameTagger(std::shared_ptr<NameTagger> tagger);
std::shared_ptr<NameTagger> sharedNameTagger();
