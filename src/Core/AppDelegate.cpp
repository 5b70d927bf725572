/*
 * Hands the platform services to process-wide setters on construction, so other code reaches the
 * platform through those shared slots, and clears the pasteboard, context, tagger, crash and alert
 * slots on destruction. The constructor gives the status item its icon;
 * applicationDidFinishLaunching starts error reporting, then attaches the menu and shows the item.
 */
#include "Core/AppDelegate.h"

#include "Context/ClipboardText.h"
#include "Context/ContextServices.h"
#include "Core/Alerts.h"
#include "Core/AppSwitches.h"
#include "Core/ErrorReporting.h"
#include "Core/Logging.h"

#include <QApplication>

AppDelegate::AppDelegate(PlatformServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
    // The icons and sounds are compiled into the core library; a static library needs to be told.
    Q_INIT_RESOURCE(resources);
    Logging::shared().setSystemLog(services_.systemLog);
    setAlertPresenter(services_.alertPresenter);
    setCrashReporter(services_.crashReporter);
    setPasteboard(services_.pasteboard);
    setContextServices(
        {services_.workspace, services_.axBackend, services_.windowList, services_.browserUrlSource});
    setNameTagger(services_.nameTagger);
    services_.statusItem->setIcon(QIcon(QStringLiteral(":/icons/Icon.svg")));
}

AppDelegate::~AppDelegate() {
    // These calls run before the members, services_ among them, are destroyed.
    setPasteboard(nullptr);
    setContextServices({});
    setNameTagger(nullptr);
    setCrashReporter(nullptr);
    setAlertPresenter(nullptr);
}

void AppDelegate::applicationDidFinishLaunching() {
    startErrorReporting(UserDefaults::standard());
    buildContextMenu();
    services_.statusItem->setMenu(&menu_);
    services_.statusItem->show();
    if (!services_.statusItem->isStatusAreaAvailable()) {
        logInfo(QStringLiteral("No status area is running; the status item appears when one starts"));
    }
    AppSwitches::hasLaunchedBefore.write(true);
}

void AppDelegate::buildContextMenu() {
    // Clearing first lets a repeated call rebuild the menu instead of adding a second Quit entry.
    menu_.clear();
    QAction* quit = menu_.addAction(QStringLiteral("Quit"));
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit);
}
