/*
 * Turns window-list dictionaries into JSON reports and prints JSON as the last act of a process.
 * windowInformation() does the checking and building for one dictionary; the list function feeds
 * it each window that has an owner's process id, and the active-window function feeds it one
 * window of the frontmost application. A missing service or an unusable entry leads to an empty
 * result, not an error.
 */
#include "Context/WindowReports.h"

#include "Context/AxManager.h"
#include "Context/CGWindow.h"
#include "Context/ContextServices.h"
#include "Context/StandardOutput.h"

#include <cstdlib>

namespace {

std::string utf8(const QString& text) {
    return text.toStdString();
}

std::optional<QList<QVariantMap>> onScreenWindowInfo() {
    const auto windowList = sharedWindowList();
    return windowList ? windowList->copyWindowInfo(0x11) : std::nullopt;
}

std::optional<double> windowNumber(const QVariant& value) {
    bool ok = false;
    const double number = value.toDouble(&ok);
    const bool numeric = value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float ||
                         windowInfoInteger(value).has_value();
    return ok && numeric ? std::optional<double>(number) : std::nullopt;
}

} // namespace

// dump() throws when a string in the value is not valid UTF-8; that becomes none here, and
// printJSONAndExit then prints "null".
std::optional<QString> jsonString(const nlohmann::ordered_json& value) {
    try {
        return QString::fromStdString(value.dump());
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

void printJSONAndExit(const nlohmann::ordered_json& value) {
    printLine(jsonString(value).value_or(QStringLiteral("null")));
    // std::exit does not unwind the stack, so destructors of the callers' local objects do not
    // run.
    std::exit(0);
}

void printNullAndExit() {
    printLine(QStringLiteral("null"));
    std::exit(0);
}

// The owner's process id comes from the caller and is not checked against the dictionary. The
// cheap checks on the dictionary come before the application is looked up.
std::optional<nlohmann::ordered_json> windowInformation(const QVariantMap& window, qint64 ownerPID) {
    const auto alpha = windowNumber(window.value(QStringLiteral("kCGWindowAlpha")));
    // A window without a numeric alpha is treated like a fully transparent one.
    if (!alpha || *alpha == 0) {
        return std::nullopt;
    }
    const QVariant boundsValue = window.value(QStringLiteral("kCGWindowBounds"));
    if (boundsValue.typeId() != QMetaType::QVariantMap) {
        return std::nullopt;
    }
    const QVariantMap bounds = boundsValue.toMap();
    const auto x = windowNumber(bounds.value(QStringLiteral("X")));
    const auto y = windowNumber(bounds.value(QStringLiteral("Y")));
    const auto width = windowNumber(bounds.value(QStringLiteral("Width")));
    const auto height = windowNumber(bounds.value(QStringLiteral("Height")));
    // The limit itself passes: 50 × 50 is reported, 49.5 × 200 is not.
    if (!x || !y || !width || !height || *width < 50 || *height < 50) {
        return std::nullopt;
    }
    const auto workspace = sharedWorkspace();
    const auto application = workspace ? workspace->runningApplication(ownerPID) : std::nullopt;
    if (!application) {
        return std::nullopt;
    }
    const QVariant ownerName = window.value(QStringLiteral("kCGWindowOwnerName"));
    // The name falls back from the dictionary's owner name to the bundle identifier and then to a
    // fixed text, so it is present even for an application that reports neither.
    const QString applicationName = ownerName.typeId() == QMetaType::QString
                                        ? ownerName.toString()
                                        : application->bundleIdentifier.value_or(QStringLiteral("<Unknown>"));
    const QVariant titleValue = window.value(QStringLiteral("kCGWindowName"));
    const QString title = titleValue.typeId() == QMetaType::QString ? titleValue.toString() : QString();
    const QString bundleIdentifier = application->bundleIdentifier.value_or(QString());
    if (bundleIdentifier == QLatin1String("com.apple.dock")) {
        return std::nullopt;
    }
    const auto number = windowInfoInteger(window.value(QStringLiteral("kCGWindowNumber")));
    if (!number) {
        return std::nullopt;
    }
    // The ordered JSON type keeps insertion order, so the order of these assignments is the order
    // of the keys in the output.
    nlohmann::ordered_json report;
    report["platform"] = "linux";
    report["title"] = utf8(title);
    report["id"] = *number;
    report["bounds"] = {{"x", *x}, {"y", *y}, {"width", *width}, {"height", *height}};
    report["owner"] = {{"name", utf8(applicationName)},
                       {"processId", ownerPID},
                       {"bundleId", utf8(bundleIdentifier)},
                       {"path", utf8(application->bundleURL.value_or(QString()))}};
    // A missing memory figure becomes 0, whereas a missing window number above rejects the window.
    report["memoryUsage"] =
        windowInfoInteger(window.value(QStringLiteral("kCGWindowMemoryUsage"))).value_or(0);
    // The key is left out when there is no address, so readers must not expect it in every report.
    if (const auto address = AxManager::browserAddress(*application)) {
        report["url"] = utf8(*address);
    }
    return report;
}

// The result is an array in all cases, and an empty one when the window list cannot be had.
nlohmann::ordered_json allWindowsInformation() {
    auto reports = nlohmann::ordered_json::array();
    const auto windows = onScreenWindowInfo();
    if (!windows) {
        return reports;
    }
    for (const QVariantMap& window : *windows) {
        const auto pid = windowInfoInteger(window.value(QStringLiteral("kCGWindowOwnerPID")));
        if (!pid) {
            continue;
        }
        if (auto report = windowInformation(window, *pid)) {
            reports.push_back(std::move(*report));
        }
    }
    return reports;
}

std::optional<nlohmann::ordered_json> activeWindowInformation() {
    const auto workspace = sharedWorkspace();
    const auto application = workspace ? workspace->frontmostApplication() : std::nullopt;
    if (!application) {
        return std::nullopt;
    }
    const auto windows = onScreenWindowInfo();
    if (!windows) {
        return std::nullopt;
    }
    for (const QVariantMap& window : *windows) {
        // A window without a process id gives an empty optional, which never equals the
        // application's id. The first match decides: if windowInformation() rejects it, say for
        // being 40 high, the answer is none and later windows are not tried.
        if (windowInfoInteger(window.value(QStringLiteral("kCGWindowOwnerPID"))) ==
            application->processIdentifier) {
            return windowInformation(window, application->processIdentifier);
        }
    }
    return std::nullopt;
}

bool hasScreenRecordingPermission() {
    const auto windowList = sharedWindowList();
    return windowList && windowList->canCaptureScreen();
}

QString systemEventsWindowTitlesScript() {
    return QStringLiteral(
        "tell application \"System Events\" to get the title of every window of every process");
}
