#include "Context/AxManager.h"

#include "Context/AxAttributeAccess.h"
#include "Context/ContextServices.h"
#include "Context/StandardOutput.h"
#include "Context/UIElement.h"
#include "Core/Logging.h"

#include <QRegularExpression>
#include <array>

namespace {

// Browsers asked for the active tab of their front window. The last entry is the Chromium of
// Linux distributions, which has no identifier of its own elsewhere.
constexpr std::array<const char*, 21> activeTabBrowsers = {
    "com.google.Chrome",
    "com.google.Chrome.beta",
    "com.google.Chrome.dev",
    "com.google.Chrome.canary",
    "com.brave.Browser",
    "com.brave.Browser.beta",
    "com.brave.Browser.nightly",
    "com.microsoft.edgemac",
    "com.microsoft.edgemac.Beta",
    "com.microsoft.edgemac.Dev",
    "com.microsoft.edgemac.Canary",
    "com.mighty.app",
    "com.ghostbrowser.gb1",
    "com.bookry.wavebox",
    "com.pushplaylabs.sidekick",
    "com.operasoftware.Opera",
    "com.operasoftware.OperaNext",
    "com.operasoftware.OperaDeveloper",
    "com.vivaldi.Vivaldi",
    "company.thebrowser.Browser",
    "org.chromium.Chromium",
};

// Browsers asked for their front document.
constexpr std::array<const char*, 2> frontDocumentBrowsers = {
    "com.apple.Safari",
    "com.apple.SafariTechnologyPreview",
};

template <std::size_t N> bool contains(const std::array<const char*, N>& list, const QString& identifier) {
    for (const char* entry : list) {
        if (identifier == QLatin1String(entry)) {
            return true;
        }
    }
    return false;
}

std::optional<BrowserAddressKind> browserAddressKind(const QString& bundleIdentifier) {
    if (contains(activeTabBrowsers, bundleIdentifier)) {
        return BrowserAddressKind::activeTabOfFrontWindow;
    }
    if (contains(frontDocumentBrowsers, bundleIdentifier)) {
        return BrowserAddressKind::frontDocument;
    }
    return std::nullopt;
}

// The host of an address exactly as the text gives it (no lower-casing, percent escapes kept);
// "" when the text is not an address (a URI reference) or has no host.
QString hostOfAddress(const QString& address) {
    static const QRegularExpression uriReference(
        QStringLiteral(R"(^(?:[A-Za-z0-9\-._~:/?#\[\]@!$&'()*+,;=]|%[0-9A-Fa-f]{2})*$)"));
    static const QRegularExpression authority(
        QStringLiteral(R"(^(?:[A-Za-z][A-Za-z0-9+\-.]*:)?//([^/?#]*))"));
    if (!uriReference.match(address).hasMatch()) {
        return {};
    }
    const QRegularExpressionMatch match = authority.match(address);
    if (!match.hasMatch()) {
        return {};
    }
    QString host = match.captured(1);
    const qsizetype at = host.lastIndexOf(u'@');
    if (at >= 0) {
        host = host.mid(at + 1);
    }
    if (host.startsWith(u'[')) {
        const qsizetype close = host.indexOf(u']');
        return close > 0 ? host.mid(1, close - 1) : QString();
    }
    const qsizetype portColon = host.indexOf(u':');
    return portColon >= 0 ? host.left(portColon) : host;
}

} // namespace

AxManager::AxManager() = default;

AxManager::~AxManager() = default;

void AxManager::start() {}

QStringList AxManager::extractUsernames(const QString& /*text*/) {
    return {};
}

std::optional<QIcon> AxManager::getFrontmostApplicationIcon() {
    const auto workspace = sharedWorkspace();
    const auto application = workspace ? workspace->frontmostApplication() : std::nullopt;
    if (!application) {
        Logging::error({"Failed to get frontmost application"});
        return std::nullopt;
    }
    if (!application->bundleURL) {
        return std::nullopt;
    }
    return workspace->iconForFile(*application->bundleURL);
}

std::optional<QString> AxManager::getSelectedText() {
    const auto workspace = sharedWorkspace();
    const auto application = workspace ? workspace->frontmostApplication() : std::nullopt;
    if (!application) {
        printLine(QStringLiteral("Unable to get the frontmost application."));
        return std::nullopt;
    }
    const auto backend = sharedAxBackend();
    const AXUIElement applicationElement =
        backend ? backend->createApplication(application->processIdentifier) : nullptr;
    const auto focused =
        AxAccess::attribute<AXUIElement>(applicationElement, QStringLiteral("AXFocusedUIElement"));
    if (!focused || !*focused) {
        printLine(QStringLiteral("Unable to get the focused element."));
        return std::nullopt;
    }
    if (auto selected = AxAccess::attribute<QString>(*focused, QStringLiteral("AXSelectedText"))) {
        return selected;
    }
    return AxAccess::attribute<QString>(*focused, QStringLiteral("AXValue"));
}

QFuture<QStringList> AxManager::collectNamesAndUsernames() {
    return QtFuture::makeReadyFuture(QStringList());
}

QStringList AxManager::extractNames(const QString& /*text*/) {
    return {};
}

std::shared_ptr<UIElement> AxManager::getFocusedElement() {
    const auto backend = sharedAxBackend();
    const AXUIElement systemWide = backend ? backend->createSystemWide() : nullptr;
    const auto reply = AxAccess::copyAttribute(systemWide, QStringLiteral("AXFocusedUIElement"));
    if (reply.error != kAXErrorSuccess) {
        printLine(QStringLiteral("Error: %1").arg(reply.error));
        return nullptr;
    }
    const auto focused = convertAXValue<AXUIElement>(unpackAttributeValue(*reply.value));
    if (!focused || !*focused) {
        return nullptr;
    }
    return UIElement::fromElement(*focused);
}

std::optional<QString> AxManager::getFocusedElementDescription() {
    const auto element = getFocusedElement();
    if (!element || !element->isTextInput()) {
        return std::nullopt;
    }
    return element->contextDescription();
}

std::optional<WorkspaceApplication> AxManager::getWorkspaceApplication() {
    const auto workspace = sharedWorkspace();
    const auto application = workspace ? workspace->frontmostApplication() : std::nullopt;
    if (!application) {
        return std::nullopt;
    }
    WorkspaceApplication result{application->localizedName.value_or(QString()), std::nullopt, std::nullopt};
    if (!application->bundleIdentifier || !browserURLScript(*application->bundleIdentifier)) {
        return result;
    }
    const auto source = sharedBrowserUrlSource();
    if (!source) {
        return result;
    }
    const auto address =
        source->currentAddress(*application, *browserAddressKind(*application->bundleIdentifier));
    if (!address) {
        return result;
    }
    result.url = *address;
    result.domain = hostOfAddress(*address);
    return result;
}

std::optional<QString> AxManager::browserAddress(const RunningApplication& application) {
    if (!application.bundleIdentifier || !browserURLScript(*application.bundleIdentifier)) {
        return std::nullopt;
    }
    const auto source = sharedBrowserUrlSource();
    if (!source) {
        return std::nullopt;
    }
    return source->currentAddress(application, *browserAddressKind(*application.bundleIdentifier));
}

std::optional<QString> AxManager::browserURLScript(const QString& bundleIdentifier) {
    const auto kind = browserAddressKind(bundleIdentifier);
    if (!kind) {
        return std::nullopt;
    }
    const QString quoted = u'"' + bundleIdentifier + u'"';
    return *kind == BrowserAddressKind::activeTabOfFrontWindow
               ? QStringLiteral("tell app id %1 to get the URL of active tab of front window").arg(quoted)
               : QStringLiteral("tell app id %1 to get URL of front document").arg(quoted);
}
