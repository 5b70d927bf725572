/*
 * Searches the focused window of a browser through the accessibility backend, level by level from
 * the window down. A web document with a visible area ends the search at once with its address.
 * Along the way the search remembers two lesser answers, the first document without an area and
 * the topmost filled text field, and falls back on them in that order when the queue runs empty or
 * a limit is reached.
 */
#include "Platform/linux/AccessibilityBrowserUrlSource.h"

#include <deque>

namespace {

// Null both for an absent value and for one of another type. The pointer refers into the optional
// passed in, so that must outlive it; the callers keep the backend's result in a local.
template <typename T> const T* objectAs(const std::optional<AXObject>& object) {
    return object ? std::get_if<T>(&object->value) : nullptr;
}

// An index past the end or an entry that is no string gives null, so a short or mixed reply needs
// no check at the call.
const QString* textEntry(const AXArray& values, std::size_t index) {
    return index < values.size() ? std::get_if<QString>(&values[index].value) : nullptr;
}

bool hasArea(const AXArray& values, std::size_t index) {
    const AXValueBox* box = index < values.size() ? std::get_if<AXValueBox>(&values[index].value) : nullptr;
    const QSizeF* size = box ? std::get_if<QSizeF>(&box->payload) : nullptr;
    return size && size->width() > 0 && size->height() > 0;
}

// An editable field of the browser's own interface: where browsers show the page's address.
bool isTextEntry(const QString& role) {
    return role == QLatin1String("AXTextField") || role == QLatin1String("AXComboBox");
}

std::optional<QPointF> positionOf(const AXArray& values, std::size_t index) {
    const AXValueBox* box = index < values.size() ? std::get_if<AXValueBox>(&values[index].value) : nullptr;
    const QPointF* point = box ? std::get_if<QPointF>(&box->payload) : nullptr;
    return point ? std::optional<QPointF>(*point) : std::nullopt;
}

// Whether a field at `candidate` lies above (or level with and left of) one at `best`.
bool isHigher(const QPointF& candidate, const std::optional<QPointF>& best) {
    // Smaller y is higher: a field at (300, 40) beats one at (100, 90), and at equal y the smaller
    // x wins. Without a best so far, any candidate wins.
    return !best || candidate.y() < best->y() || (candidate.y() == best->y() && candidate.x() < best->x());
}

} // namespace

AccessibilityBrowserUrlSource::AccessibilityBrowserUrlSource(std::shared_ptr<AxBackend> backend,
                                                             std::chrono::milliseconds searchTime,
                                                             int maxElements)
    : backend_(std::move(backend)), searchTime_(searchTime), maxElements_(maxElements) {}

std::optional<QString> AccessibilityBrowserUrlSource::currentAddress(const RunningApplication& browser,
                                                                     BrowserAddressKind /*kind*/) {
    if (!backend_ || browser.processIdentifier < 0) {
        return std::nullopt;
    }
    // Taken before the first backend call, so finding the window uses up search time too. A steady
    // clock keeps changes to the system time from stretching or cutting the limit.
    const auto deadline = std::chrono::steady_clock::now() + searchTime_;
    const AXUIElement application = backend_->createApplication(browser.processIdentifier);
    const auto window = backend_->copyAttributeValue(application, QStringLiteral("AXFocusedWindow"));
    const AXUIElement* root = objectAs<AXUIElement>(window.value);
    if (window.error != kAXErrorSuccess || !root || !*root) {
        return std::nullopt;
    }
    // The order matters: the replies are read by index below, 0 for the role, 1 the document, 2
    // the value, 3 the size and 4 the position.
    const QStringList names{QStringLiteral("AXRole"), QStringLiteral("AXDocument"), QStringLiteral("AXValue"),
                            QStringLiteral("AXSize"), QStringLiteral("AXPosition")};
    std::optional<QString> hiddenDocument;
    // The address field is the topmost text field of the browser's interface, whatever its label
    // says in the user's language.
    std::optional<QString> addressField;
    std::optional<QPointF> addressFieldPosition;
    std::deque<AXUIElement> queue{*root};
    // Elements that fail to answer count towards the limit as well. Both limits leave the loop
    // rather than the function, so what was found so far is still returned.
    for (int visited = 0; !queue.empty() && visited < maxElements_; ++visited) {
        if (std::chrono::steady_clock::now() > deadline) {
            break;
        }
        const AXUIElement element = queue.front();
        queue.pop_front();
        const auto values = backend_->copyMultipleAttributeValues(element, names);
        // An element that does not answer is dropped with everything beneath it, and the search
        // goes on with the rest of the queue.
        if (values.error != kAXErrorSuccess || !values.value) {
            continue;
        }
        const QString* role = textEntry(*values.value, 0);
        if (role && *role == QLatin1String("AXWebArea")) {
            if (const QString* address = textEntry(*values.value, 1); address && !address->isEmpty()) {
                if (hasArea(*values.value, 3)) {
                    return *address;
                }
                // A document without a visible area, as a tab in the background may have, is kept
                // as a fallback while the search looks for a shown one. The first found stays.
                if (!hiddenDocument) {
                    hiddenDocument = *address;
                }
            }
            // Skipping the children also keeps text fields inside a page, such as a search box,
            // from being taken for the address field, and saves the limits for the browser's own
            // elements.
            continue; // the page's own elements hold no address of the browser
        }
        if (role && isTextEntry(*role) && hasArea(*values.value, 3)) {
            const QString* text = textEntry(*values.value, 2);
            const auto position = positionOf(*values.value, 4);
            // A field without text or without a known position is passed over, since it could not
            // be ranked against the others.
            if (text && !text->isEmpty() && position && isHigher(*position, addressFieldPosition)) {
                addressField = *text;
                addressFieldPosition = position;
            }
        }
        const auto children = backend_->copyAttributeValue(element, QStringLiteral("AXChildren"));
        if (const AXArray* array = objectAs<AXArray>(children.value)) {
            for (const AXObject& child : *array) {
                if (const AXUIElement* handle = std::get_if<AXUIElement>(&child.value); handle && *handle) {
                    // Adding at the back while taking from the front visits elements near the
                    // window first, before the limits can end a deep search.
                    queue.push_back(*handle);
                }
            }
        }
    }
    // A document's address goes before the field's text, which may hold something the user is
    // still typing.
    if (hiddenDocument) {
        return hiddenDocument;
    }
    return addressField;
}
