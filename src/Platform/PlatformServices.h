#pragma once

// The platform services the application is wired with at start-up. The Linux set comes from
// createLinuxPlatformServices(); tests build theirs from the doubles in tests/support.

#include "Platform/AlertPresenter.h"
#include "Platform/AudioBackend.h"
#include "Platform/CrashReporter.h"
#include "Platform/HttpClient.h"
#include "Platform/SecretStore.h"
#include "Platform/StatusItem.h"
#include "Platform/SystemLog.h"

#include <memory>

struct PlatformServices {
    std::shared_ptr<SystemLog> systemLog;
    std::shared_ptr<AlertPresenter> alertPresenter;
    std::shared_ptr<CrashReporter> crashReporter;
    std::unique_ptr<StatusItem> statusItem;
    std::shared_ptr<HttpClient> httpClient = nullptr;
    std::shared_ptr<SecretStore> secretStore = nullptr;
    std::shared_ptr<AudioBackend> audioBackend;
};
