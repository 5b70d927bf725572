#include "Platform/linux/LinuxPlatform.h"

#include "Platform/linux/HttpCrashReporter.h"
#include "Platform/linux/LibsecretSecretStore.h"
#include "Platform/linux/MessageBoxAlertPresenter.h"
#include "Platform/linux/QtHttpClient.h"
#include "Platform/linux/PulseAudioBackend.h"
#include "Platform/linux/SyslogSystemLog.h"
#include "Platform/linux/TrayStatusItem.h"

PlatformServices createLinuxPlatformServices() {
    PlatformServices services;
    services.systemLog = std::make_shared<SyslogSystemLog>();
    services.alertPresenter = std::make_shared<MessageBoxAlertPresenter>();
    services.crashReporter = std::make_shared<HttpCrashReporter>();
    services.statusItem = std::make_unique<TrayStatusItem>();
    services.httpClient = std::make_shared<QtHttpClient>();
    services.secretStore = std::make_shared<LibsecretSecretStore>();
    services.audioBackend = std::make_shared<PulseAudioBackend>();
    return services;
}
