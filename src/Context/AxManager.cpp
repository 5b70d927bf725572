#include "Context/AxManager.h"

#include "Context/AxAttributeAccess.h"
#include "Context/BuildUITrees.h"
#include "Context/ContextServices.h"
#include "Context/ProseElements.h"
#include "Context/StandardOutput.h"
#include "Context/UIElement.h"
#include "Foundation/Logging.h"

#include <QPromise>
#include <QRegularExpression>
#include <QSet>
#include <array>
#include <thread>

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

// Browsers asked for their front document. On Linux Firefox gives it like the others: the
// address of the document its front window shows.
constexpr std::array<const char*, 5> frontDocumentBrowsers = {
    "com.apple.Safari",    "com.apple.SafariTechnologyPreview",   "org.mozilla.firefox",
    "org.mozilla.nightly", "org.mozilla.firefoxdeveloperedition",
};

const QString accessibilityOffMessage = QStringLiteral(
    "Accessibility is turned off on this desktop: other applications do not show their contents");

// Tells why nothing could be read, when that is because the desktop's accessibility is off.
void reportWhenAccessibilityIsOff() {
    const auto backend = sharedAxBackend();
    if (backend && backend->isAccessibilityEnabled() == false) {
        Logging::error({accessibilityOffMessage});
    }
}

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
// "" when the text is not an address (a URI reference) or has no host. Address fields of browsers
// show addresses without their scheme ("127.0.0.1:8080/notes", "example.org/a"): a text that
// starts with a host name (with a dot, or "localhost"), an IP address or a host with a port is
// taken as such an address.
QString hostOfAddress(const QString& address) {
    static const QRegularExpression uriReference(
        QStringLiteral(R"(^(?:[A-Za-z0-9\-._~:/?#\[\]@!$&'()*+,;=]|%[0-9A-Fa-f]{2})*$)"));
    static const QRegularExpression authority(
        QStringLiteral(R"(^(?:[A-Za-z][A-Za-z0-9+\-.]*:)?//([^/?#]*))"));
    static const QRegularExpression withoutScheme(QStringLiteral(
        R"(^((?:[A-Za-z0-9](?:[A-Za-z0-9\-]*[A-Za-z0-9])?\.)+[A-Za-z0-9](?:[A-Za-z0-9\-]*[A-Za-z0-9])?|localhost|\[[0-9A-Fa-f:.]+\]|[A-Za-z0-9](?:[A-Za-z0-9\-]*[A-Za-z0-9])?(?=:\d))(?::\d+)?(?:[/?#]|$))"));
    if (!uriReference.match(address).hasMatch()) {
        return {};
    }
    const QRegularExpressionMatch match = authority.match(address);
    if (!match.hasMatch()) {
        const QRegularExpressionMatch bare = withoutScheme.match(address);
        if (!bare.hasMatch()) {
            return {};
        }
        const QString host = bare.captured(1);
        return host.startsWith(u'[') ? host.mid(1, host.size() - 2) : host;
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

QStringList AxManager::extractUsernames(const QString& text) {
    QStringList usernames;
    for (const QString& piece : text.split(u' ', Qt::SkipEmptyParts)) {
        if (piece.startsWith(u'@')) {
            usernames.append(piece);
        }
    }
    return usernames;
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
    if (focused && *focused) {
        if (auto selected = AxAccess::attribute<QString>(*focused, QStringLiteral("AXSelectedText"))) {
            return selected;
        }
        if (auto value = AxAccess::attribute<QString>(*focused, QStringLiteral("AXValue"))) {
            return value;
        }
    } else {
        printLine(QStringLiteral("Unable to get the focused element."));
    }
    // No accessible selection: the desktop's selection (the text last selected in one of the
    // application's windows) stands in; the application element answers it only then.
    if (auto primary = AxAccess::attribute<QString>(applicationElement, QStringLiteral("AXSelectedText"))) {
        return primary;
    }
    reportWhenAccessibilityIsOff();
    return std::nullopt;
}

QFuture<QStringList> AxManager::collectNamesAndUsernames() {
    auto promise = std::make_shared<QPromise<QStringList>>();
    QFuture<QStringList> future = promise->future();
    promise->start();
    // On a thread of its own rather than the shared pool: the capture waits for its parts, and
    // a part of a capture of this process waits for the main thread.
    std::thread([this, promise] {
        promise->addResult(namesAndUsernamesInFrontWindow());
        promise->finish();
    }).detach();
    return future;
}

QStringList AxManager::namesAndUsernamesInFrontWindow() {
    const auto workspace = sharedWorkspace();
    const auto frontmost = workspace ? workspace->frontmostApplication() : std::nullopt;
    if (!frontmost) {
        Logging::error({"Failed to get frontmost application"});
        return {};
    }
    const auto menubarOwner = workspace->menuBarOwningApplication();
    if (!menubarOwner) {
        Logging::error({"Failed to get menubar application"});
        return {};
    }
    const auto backend = sharedAxBackend();
    const AXUIElement applicationElement =
        backend ? backend->createApplication(frontmost->processIdentifier) : nullptr;
    const auto windowRef =
        AxAccess::attribute<AXUIElement>(applicationElement, QStringLiteral("AXFocusedWindow"));
    const auto window = windowRef && *windowRef ? UIElement::fromElement(*windowRef) : nullptr;
    if (!window) {
        Logging::error({"Failed to get frontmost window"});
        reportWhenAccessibilityIsOff();
        return {};
    }
    BuildUITrees capture(*frontmost, window, *menubarOwner, nullptr, true);
    const auto trees = capture.build();
    if (!trees) {
        Logging::error({QStringLiteral("BuildUITrees error: ") + localizedDescription(trees.error())});
        return {};
    }
    // User names come from every text; names only from prose, each text tagged on its own so that
    // the capitalised words of neighbouring texts never run together into one name.
    const UITree& tree = *trees.value().frontmostWindowUiTree;
    QStringList texts;
    QStringList proseTexts;
    QSet<QString> seen;
    QSet<QString> seenProse;
    for (const auto& element : tree.allElements()) {
        const bool prose = isProseElement(*element, tree);
        for (const auto* text : {&element->title, &element->value, &element->description}) {
            if (!*text) {
                continue;
            }
            if (!seen.contains(**text)) {
                seen.insert(**text);
                texts.append(**text);
            }
            if (prose && !seenProse.contains(**text)) {
                seenProse.insert(**text);
                proseTexts.append(**text);
            }
        }
    }
    QStringList collected;
    QSet<QString> distinct;
    const auto collect = [&](const QString& entry) {
        if (!distinct.contains(entry)) {
            distinct.insert(entry);
            collected.append(entry);
        }
    };
    const QStringList usernames = extractUsernames(texts.join(u' '));
    for (const QString& text : proseTexts) {
        for (const QString& name : extractNames(text)) {
            for (const QString& word : name.split(u' ', Qt::SkipEmptyParts)) {
                collect(word);
            }
        }
    }
    for (const QString& username : usernames) {
        collect(username);
    }
    return collected;
}

QStringList AxManager::extractNames(const QString& text) {
    const auto tagger = sharedNameTagger();
    if (!tagger) {
        return {};
    }
    QStringList names;
    for (const TaggedName& name : tagger->tagNames(text)) {
        names.append(text.mid(name.start, name.length));
    }
    return names;
}

std::shared_ptr<UIElement> AxManager::getFocusedElement() {
    // Only the frontmost application's own focus counts: other applications keep the focused
    // state of their fields while they are behind, and an application in front that shows nothing
    // to the accessibility service has no focused element here.
    const auto workspace = sharedWorkspace();
    const auto application = workspace ? workspace->frontmostApplication() : std::nullopt;
    if (!application) {
        return nullptr;
    }
    const auto backend = sharedAxBackend();
    const AXUIElement applicationElement =
        backend ? backend->createApplication(application->processIdentifier) : nullptr;
    const auto reply = AxAccess::copyAttribute(applicationElement, QStringLiteral("AXFocusedUIElement"));
    if (reply.error != kAXErrorSuccess) {
        printLine(QStringLiteral("Error: %1").arg(reply.error));
        reportWhenAccessibilityIsOff();
        return nullptr;
    }
    const auto focused = convertAXValue<AXUIElement>(unpackAttributeValue(*reply.value));
    if (!focused || !*focused || AxAccess::pid(*focused) != application->processIdentifier) {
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
        reportWhenAccessibilityIsOff();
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
