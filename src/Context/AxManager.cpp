#include "Context/AxManager.h"

#include "Context/ContextServices.h"
#include "Core/Logging.h"

#include <QRegularExpression>
#include <QUrl>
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
// "" when the text is not an address or has no host.
QString hostOfAddress(const QString& address) {
    if (address.isEmpty() || !QUrl(address, QUrl::StrictMode).isValid()) {
        return {};
    }
    const qsizetype colon = address.indexOf(u':');
    const qsizetype firstDelimiter = address.indexOf(QRegularExpression(QStringLiteral("[/?#]")));
    if (colon <= 0 || (firstDelimiter >= 0 && firstDelimiter < colon) ||
        address.mid(colon + 1, 2) != QLatin1String("//")) {
        return {};
    }
    const qsizetype authorityStart = colon + 3;
    qsizetype authorityEnd = address.indexOf(QRegularExpression(QStringLiteral("[/?#]")), authorityStart);
    if (authorityEnd < 0) {
        authorityEnd = address.size();
    }
    QString authority = address.mid(authorityStart, authorityEnd - authorityStart);
    const qsizetype at = authority.lastIndexOf(u'@');
    if (at >= 0) {
        authority = authority.mid(at + 1);
    }
    if (authority.startsWith(u'[')) {
        const qsizetype close = authority.indexOf(u']');
        return close > 0 ? authority.mid(1, close - 1) : QString();
    }
    const qsizetype portColon = authority.indexOf(u':');
    return portColon >= 0 ? authority.left(portColon) : authority;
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
    return std::nullopt;
}

QFuture<QStringList> AxManager::collectNamesAndUsernames() {
    return QtFuture::makeReadyFuture(QStringList());
}

QStringList AxManager::extractNames(const QString& /*text*/) {
    return {};
}

std::shared_ptr<UIElement> AxManager::getFocusedElement() {
    return nullptr;
}

std::optional<QString> AxManager::getFocusedElementDescription() {
    return std::nullopt;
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
