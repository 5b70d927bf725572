/*
 * Reaches into another process through its accessibility tree to find controls and then read,
 * press or fill them. Lookups are phrased as a Query and go through findAll, which walks the tree
 * again from the application element until something matches or the time runs out. The attribute a
 * Query names for its children decides whether hidden elements are reached. No element is kept
 * between calls, so each public method searches anew, and a missing control costs it the whole
 * timeout.
 */
#include "support/AccessibleControls.h"

#include "support/TestEnvironment.h"

#include <algorithm>

namespace {

// The tree comes from another process, so its shape cannot be relied on; the limits keep a walk
// finite. The application has depth 0, so elements down to depth 40 are examined.
constexpr int maximumDepth = 40;
// Also passed as `wanted` by the methods that want every match: a walk examines at most this many
// elements, so that count cannot cut it short.
constexpr int maximumElements = 5000;

// A failed read, a missing value and a value that is no string all give an empty text. A query
// with an empty name therefore matches elements that have no title.
QString textOf(const AXReply<AXObject>& reply) {
    if (reply.error != kAXErrorSuccess || !reply.value) {
        return {};
    }
    const auto* text = std::get_if<QString>(&reply.value->value);
    return text ? *text : QString();
}

// An element whose list cannot be read counts as a leaf, so one failing element does not end the
// walk.
AXArray childrenOf(AtspiAxBackend& backend, const AXUIElement& element, const QString& attribute) {
    const auto children = backend.copyAttributeValue(element, attribute);
    if (children.error != kAXErrorSuccess || !children.value) {
        return {};
    }
    const auto* list = std::get_if<AXArray>(&children.value->value);
    return list ? *list : AXArray();
}

} // namespace

bool AccessibleControls::matches(const AXUIElement& element, const Query& query) {
    // A text on its own has no title: it is found by what it says.
    const bool byText = query.byText || query.role == u"AXStaticText";
    const bool named =
        textOf(backend_.copyAttributeValue(element, QStringLiteral("AXTitle"))) == query.name ||
        (byText && textOf(backend_.copyAttributeValue(element, QStringLiteral("AXValue"))) == query.name);
    // The role is compared last, so it is read only for elements whose name already fits.
    return named && (query.role.isEmpty() ||
                     textOf(backend_.copyAttributeValue(element, QStringLiteral("AXRole"))) == query.role);
}

// Adds the matching elements at and below `element`, in tree order, until `wanted` are found.
void AccessibleControls::search(const AXUIElement& element, const Query& query, int depth, int& visited,
                                std::vector<AXUIElement>& found) {
    // `visited` is shared by the whole walk, not counted per branch. Once enough are found, the
    // callers' loops still run on, but each further call returns here without reading anything.
    if (depth > maximumDepth || ++visited > maximumElements || found.size() >= query.wanted) {
        return;
    }
    if (matches(element, query)) {
        found.push_back(element);
    }
    // A match does not end the descent: a matching element inside another is reported too, after
    // the outer one.
    for (const AXObject& child : childrenOf(backend_, element, query.childrenAttribute)) {
        if (const auto* childElement = std::get_if<AXUIElement>(&child.value)) {
            search(*childElement, query, depth + 1, visited, found);
        }
    }
}

// The wait ends with the first walk that finds anything, not when `wanted` is reached: with 5000
// wanted and one match present, the result is that one. Elements that appear later are not waited
// for.
std::vector<AXUIElement> AccessibleControls::findAll(const Query& query, std::chrono::milliseconds timeout) {
    std::vector<AXUIElement> found;
    TestEnvironment::waitUntil(
        [&] {
            found.clear();
            // From the application down: a top-level widget that is not a frame is no "window".
            if (const AXUIElement application = backend_.createApplication(processId_)) {
                // The count starts again with each attempt; otherwise a long wait would use up the
                // limit and later walks would see nothing.
                int visited = 0;
                search(application, query, 0, visited, found);
            }
            return !found.empty();
        },
        timeout);
    return found;
}

// The frame is wrapped twice, a rectangle inside a value box inside the reply; a failure or
// another type at any layer gives none.
std::optional<QRectF> AccessibleControls::frameOf(const AXUIElement& element) {
    const auto reply = backend_.copyAttributeValue(element, QStringLiteral("AXFrame"));
    const auto* box = reply.error == kAXErrorSuccess && reply.value
                          ? std::get_if<AXValueBox>(&reply.value->value)
                          : nullptr;
    const auto* rect = box ? std::get_if<QRectF>(&box->payload) : nullptr;
    return rect ? std::optional(*rect) : std::nullopt;
}

// Elements without a readable frame are skipped, so the result can be shorter than the input and
// positions need not correspond.
std::vector<QRectF> AccessibleControls::framesOf(const std::vector<AXUIElement>& elements) {
    std::vector<QRectF> rectangles;
    for (const AXUIElement& element : elements) {
        if (const auto rect = frameOf(element)) {
            rectangles.push_back(*rect);
        }
    }
    return rectangles;
}

std::vector<QRectF> AccessibleControls::frames(const QString& nameOrText, std::chrono::milliseconds timeout) {
    return framesOf(
        findAll({QStringLiteral("AXChildren"), nameOrText, {}, true, std::size_t(maximumElements)}, timeout));
}

// Elements are reached only through lists of visible children, so one left out of its parent's
// list takes everything below it along.
std::vector<QRectF> AccessibleControls::shownFrames(const QString& name, const QString& role) {
    return framesOf(
        findAll({QStringLiteral("AXVisibleChildren"), name, role, false, std::size_t(maximumElements)},
                std::chrono::milliseconds(10000)));
}

std::optional<QRectF> AccessibleControls::shownFrame(const QString& name, const QString& role) {
    const auto found = findAll({QStringLiteral("AXVisibleChildren"), name, role, false, 1},
                               std::chrono::milliseconds(10000));
    return found.empty() ? std::nullopt : frameOf(found.front());
}

// The search itself goes through all children, hidden ones included; the answer comes from asking
// the parent which of its children are visible. A missing element gives false after 2 s instead of
// the usual 10.
bool AccessibleControls::isShown(const QString& name, const QString& role) {
    const AXUIElement element = find(name, role, std::chrono::milliseconds(2000));
    if (!element) {
        return false;
    }
    const auto parent = backend_.copyAttributeValue(element, QStringLiteral("AXParent"));
    const auto* parentElement = parent.value ? std::get_if<AXUIElement>(&parent.value->value) : nullptr;
    if (parent.error != kAXErrorSuccess || !parentElement) {
        return false;
    }
    const AXArray visible = childrenOf(backend_, *parentElement, QStringLiteral("AXVisibleChildren"));
    // Only the name, the role and `byText` matter here, since `matches` looks at a single element
    // and walks nothing.
    const Query query{QStringLiteral("AXChildren"), name, role, false, 1};
    return std::any_of(visible.begin(), visible.end(), [&](const AXObject& child) {
        const auto* childElement = std::get_if<AXUIElement>(&child.value);
        return childElement && matches(*childElement, query);
    });
}

// An element that is missing or does not answer gives none, which a caller must tell apart from
// false, a disabled element.
std::optional<bool> AccessibleControls::isEnabled(const QString& name, const QString& role) {
    const AXUIElement element = find(name, role);
    if (!element) {
        return std::nullopt;
    }
    const auto reply = backend_.copyAttributeValue(element, QStringLiteral("AXEnabled"));
    const bool* enabled = reply.value ? std::get_if<bool>(&reply.value->value) : nullptr;
    if (reply.error != kAXErrorSuccess || !enabled) {
        return std::nullopt;
    }
    return *enabled;
}

AXUIElement AccessibleControls::find(const QString& name, const QString& role,
                                     std::chrono::milliseconds timeout) {
    const auto found = findAll({QStringLiteral("AXChildren"), name, role, false, 1}, timeout);
    return found.empty() ? nullptr : found.front();
}

bool AccessibleControls::press(const QString& name, const QString& role) {
    // A window that has just opened may not answer yet; the press is tried again meanwhile.
    const bool pressed = TestEnvironment::waitUntil([&] {
        // The element is looked up again for each attempt, so a control that was replaced
        // meanwhile is not pressed through an old reference.
        const AXUIElement element = find(name, role);
        return element && backend_.performAction(element, QStringLiteral("AXPress")) == kAXErrorSuccess;
    });
    // Qt presses a push button with an animated click that lands 100 ms later.
    TestEnvironment::waitUntil([] { return false; }, std::chrono::milliseconds(300));
    // The condition of the wait above never holds, so it lasts its full time, after a failed press
    // too; the result was settled before it.
    return pressed;
}

// No role is given, so the field is matched by its title alone and its present content is not
// taken for its name.
bool AccessibleControls::setText(const QString& name, const QString& text) {
    const AXUIElement element = find(name);
    return element && backend_.setAttributeValue(element, QStringLiteral("AXValue"), text) == kAXErrorSuccess;
}

std::optional<AXObject> AccessibleControls::value(const QString& name, const QString& role) {
    const AXUIElement element = find(name, role);
    if (!element) {
        return std::nullopt;
    }
    const auto reply = backend_.copyAttributeValue(element, QStringLiteral("AXValue"));
    if (reply.error != kAXErrorSuccess) {
        return std::nullopt;
    }
    return reply.value;
}

// Hidden elements count here, unlike in `shownFrame`, because `find` walks all children.
std::optional<QRectF> AccessibleControls::frame(const QString& name, const QString& role) {
    const AXUIElement element = find(name, role);
    return element ? frameOf(element) : std::nullopt;
}
