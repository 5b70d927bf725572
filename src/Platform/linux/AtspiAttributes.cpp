/*
 * Answers reads of AX attributes by translating them into AT-SPI requests. read() sends an element
 * down one of three paths by its kind: the system-wide element knows only what has the focus, an
 * application goes through readApplication(), and a single accessible goes through
 * readAccessible(), where applications also end up for attributes they do not treat specially.
 * Role and states are fetched first, as they decide the AX role and with it how several attributes
 * are answered. The batch, slice and count functions build on the same readers but save requests
 * where they can. Replies carry either a value or an AX error, and raw AT-SPI references are
 * released here or handed to wrapAccessible().
 */
#include "Platform/linux/AtspiAttributes.h"

#include "Platform/linux/AtspiEmbeddedText.h"
#include "Platform/linux/AtspiSearch.h"
#include "Platform/linux/AtspiVocabulary.h"
#include "Platform/linux/X11PrimarySelection.h"

#include <algorithm>
#include <atspi/atspi.h>
#include <climits>
#include <memory>

namespace {

AXReply<AXObject> failure(AXError error) {
    return {error, std::nullopt};
}
AXReply<AXObject> success(AXObject value) {
    return {kAXErrorSuccess, std::move(value)};
}

// Collects what the role translation needs. A failed role request is left in the caller's error
// and returns early with the defaults; a missing state set is no error and merely leaves the flags
// at their defaults.
AtspiRoleFacts roleFacts(AtspiAccessible* accessible, AtspiError& error) {
    AtspiRoleFacts facts;
    facts.role = atspi_accessible_get_role(accessible, error.out());
    if (error.failed()) {
        return facts;
    }
    if (AtspiStateSet* states = atspi_accessible_get_state_set(accessible)) {
        facts.multiLine = atspi_state_set_contains(states, ATSPI_STATE_MULTI_LINE);
        facts.singleLine = atspi_state_set_contains(states, ATSPI_STATE_SINGLE_LINE);
        facts.editable = atspi_state_set_contains(states, ATSPI_STATE_EDITABLE);
        g_object_unref(states);
    }
    return facts;
}

// Wraps the elements in their given order. The references go to the wrappers, so callers must hand
// over references they own and not release them afterwards.
AXObject elementList(std::vector<AtspiAccessible*> accessibles) {
    AXArray array;
    for (AtspiAccessible* accessible : accessibles) {
        array.emplace_back(wrapAccessible(accessible));
    }
    return array;
}

// For attributes where an empty string means that there is nothing to tell: it becomes
// kAXErrorNoValue instead of an empty success.
AXReply<AXObject> nonEmptyText(const QString& text) {
    return text.isEmpty() ? failure(kAXErrorNoValue) : success(text);
}

// The element's text with its embedded objects expanded; a container's text, made only of the
// placeholders of its children, is no value (the children carry the text).
AXReply<AXObject> textContents(AtspiAccessible* accessible, AtspiText* text) {
    AtspiError error;
    const int length = atspi_text_get_character_count(text, error.out());
    if (error.failed()) {
        return failure(error.code());
    }
    AtspiError textError;
    QString contents = takeText(atspi_text_get_text(text, 0, length, textError.out()));
    if (textError.failed()) {
        return failure(textError.code());
    }
    // Text without embedded objects is returned as it is, and here an empty string is a success:
    // an empty input field has a value, namely nothing.
    if (!contents.contains(AtspiEmbeddedText::placeholder)) {
        return success(contents);
    }
    if (AtspiEmbeddedText::onlyPlaceholders(contents)) {
        return failure(kAXErrorNoValue);
    }
    return success(AtspiEmbeddedText::expandedText(accessible, text, 0, length, false));
}

// The selected part, with the text of the elements it spans; none for a selection of
// placeholders that cannot be expanded.
AXReply<AXObject> selectedText(AtspiAccessible* accessible, AtspiText* text) {
    AtspiError error;
    const int selections = atspi_text_get_n_selections(text, error.out());
    if (error.failed()) {
        return failure(error.code());
    }
    // No selection counts as an empty selected text and succeeds, unlike a selection that exists
    // but yields no readable text, which ends as kAXErrorNoValue below.
    if (selections <= 0) {
        return success(QString());
    }
    AtspiError rangeError;
    AtspiRange* range = atspi_text_get_selection(text, 0, rangeError.out());
    if (!range) {
        return failure(rangeError.failed() ? rangeError.code() : kAXErrorNoValue);
    }
    const int start = range->start_offset;
    const int end = range->end_offset;
    // Both offsets are copied out first, as the range is freed here and not used again.
    g_free(range);
    AtspiError textError;
    QString selected = takeText(atspi_text_get_text(text, start, end, textError.out()));
    if (textError.failed()) {
        return failure(textError.code());
    }
    if (!selected.contains(AtspiEmbeddedText::placeholder)) {
        return success(selected);
    }
    QString expanded = AtspiEmbeddedText::expandedText(accessible, text, start, end, true);
    return expanded.isEmpty() ? failure(kAXErrorNoValue) : success(std::move(expanded));
}

// Gives the first selection as start and length, so offsets 3 to 9 become location 3, length 6.
// Without a selection the caret is given as an empty range: a caret at 7 becomes location 7,
// length 0.
AXReply<AXObject> selectedRange(AtspiText* text) {
    AtspiError error;
    const int selections = atspi_text_get_n_selections(text, error.out());
    if (error.failed()) {
        return failure(error.code());
    }
    if (selections > 0) {
        AtspiError rangeError;
        // If the selection cannot be fetched after all, its error is dropped and the caret below
        // answers instead.
        if (AtspiRange* range = atspi_text_get_selection(text, 0, rangeError.out())) {
            AXRange result{range->start_offset, range->end_offset - range->start_offset};
            g_free(range);
            return success(AXValueBox{AXValueType::cfRange, result});
        }
    }
    AtspiError caretError;
    const int caret = atspi_text_get_caret_offset(text, caretError.out());
    if (caretError.failed()) {
        return failure(caretError.code());
    }
    return success(AXValueBox{AXValueType::cfRange, AXRange{caret, 0}});
}

// Reads the frame in screen coordinates and returns the part the attribute asks for. Any attribute
// other than AXPosition and AXSize gets the whole rectangle, which readMany() uses to take both
// from one request.
AXReply<AXObject> extents(AtspiAccessible* accessible, const QString& attribute) {
    GObjectPtr<AtspiComponent> component(atspi_accessible_get_component_iface(accessible));
    if (!component) {
        return failure(kAXErrorAttributeUnsupported);
    }
    AtspiError error;
    AtspiRect* rect = atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_SCREEN, error.out());
    if (!rect) {
        return failure(error.failed() ? error.code() : kAXErrorNoValue);
    }
    QRectF frame(rect->x, rect->y, rect->width, rect->height);
    g_free(rect);
    // QRectF is invalid when its width or height is zero or less. A document that reports such a
    // frame borrows that of its parent; if the parent has none to give, the document's own frame
    // is kept. Other roles keep theirs, even when empty.
    if (!frame.isValid()) {
        AtspiError roleError;
        if (isDocument(atspi_accessible_get_role(accessible, roleError.out()))) {
            frame = parentExtents(accessible).value_or(frame);
        }
    }
    if (attribute == QLatin1String("AXPosition")) {
        return success(AXValueBox{AXValueType::cgPoint, frame.topLeft()});
    }
    if (attribute == QLatin1String("AXSize")) {
        return success(AXValueBox{AXValueType::cgSize, frame.size()});
    }
    return success(AXValueBox{AXValueType::cgRect, frame});
}

// Looks up one of the element's object attributes. A failed request and an absent name both give
// an empty string, so callers cannot tell them apart.
QString objectAttribute(AtspiAccessible* accessible, const char* name) {
    AtspiError error;
    GHashTable* attributes = atspi_accessible_get_attributes(accessible, error.out());
    if (!attributes) {
        return {};
    }
    const auto* value = static_cast<const char*>(g_hash_table_lookup(attributes, name));
    // The value belongs to the table, so it must be copied into the QString before the table is
    // released.
    QString text = value ? QString::fromUtf8(value) : QString();
    g_hash_table_unref(attributes);
    return text;
}

// Finds a document's address. isDocument tells the caller why the result may be empty: false means
// the element has no document interface, true with an empty string means the document names no
// address.
QString documentAddress(AtspiAccessible* accessible, bool& isDocument) {
    GObjectPtr<AtspiDocument> document(atspi_accessible_get_document_iface(accessible));
    isDocument = document != nullptr;
    if (!document) {
        return {};
    }
    AtspiError error;
    // A writable array, because the AT-SPI function takes the attribute name as a non-const char
    // pointer.
    char name[] = "DocURL";
    QString address =
        takeText(atspi_document_get_document_attribute_value(document.get(), name, error.out()));
    // Documents do not agree on the attribute's name, so the second one is asked for when the
    // first gives nothing.
    if (address.isEmpty()) {
        AtspiError uriError;
        char lowerName[] = "URI";
        address =
            takeText(atspi_document_get_document_attribute_value(document.get(), lowerName, uriError.out()));
    }
    return address;
}

// Picks the source of AXValue in a fixed order: the checked state for roles that have one, then
// the numeric value interface, then the text, and for static text at last the name. The order
// matters for elements that offer several of these: one with both a number and text answers with
// the number.
AXReply<AXObject> valueOf(AtspiAccessible* accessible, const AtspiRoleFacts& facts, const QString& role) {
    if (valueIsCheckedState(role, facts)) {
        // Either state counts as on, so an element that reports itself as pressed rather than
        // checked also gives 1.
        const bool on =
            hasState(accessible, ATSPI_STATE_CHECKED) || hasState(accessible, ATSPI_STATE_PRESSED);
        return success(AXNumber{on ? 1.0 : 0.0});
    }
    if (GObjectPtr<AtspiValue> value{atspi_accessible_get_value_iface(accessible)}) {
        AtspiError error;
        const double current = atspi_value_get_current_value(value.get(), error.out());
        return error.failed() ? failure(error.code()) : success(AXNumber{current});
    }
    if (GObjectPtr<AtspiText> text{atspi_accessible_get_text_iface(accessible)}) {
        auto contents = textContents(accessible, text.get());
        // Static text may have a text interface with nothing in it while its words are in the
        // name. Only an empty success is replaced; a failure from textContents() is passed on. Its
        // successes hold a QString, which std::get relies on.
        if (role == QLatin1String("AXStaticText") && contents.value &&
            std::get<QString>(contents.value->value).isEmpty()) {
            AtspiError error;
            return nonEmptyText(takeText(atspi_accessible_get_name(accessible, error.out())));
        }
        return contents;
    }
    if (role == QLatin1String("AXStaticText")) {
        AtspiError error;
        return nonEmptyText(takeText(atspi_accessible_get_name(accessible, error.out())));
    }
    return failure(kAXErrorNoValue);
}

// Walks up from the element, itself included, to the first one whose AX role is AXWindow. The
// caller owns the returned reference; null means that the top was reached, or 200 steps were
// taken, without finding a window.
AtspiAccessible* ancestorWindow(AtspiAccessible* accessible) {
    // Takes an extra reference so that the loop can release each step alike without giving away
    // the caller's.
    auto* current = static_cast<AtspiAccessible*>(g_object_ref(accessible));
    for (int depth = 0; current && depth < 200; ++depth) {
        AtspiError error;
        if (axRoleForAtspi(roleFacts(current, error)) == QLatin1String("AXWindow")) {
            return current;
        }
        AtspiAccessible* parent = atspi_accessible_get_parent(current, error.out());
        g_object_unref(current);
        current = parent;
    }
    if (current) {
        g_object_unref(current);
    }
    return nullptr;
}

AXReply<AXObject> readAccessible(AtspiAccessible* accessible, const AtspiRoleFacts& facts,
                                 const QString& attribute);

// Fetches the role facts for a single attribute and hands over to the overload below. Callers that
// read many attributes fetch the facts themselves and use that overload directly.
AXReply<AXObject> readAccessible(AtspiAccessible* accessible, const QString& attribute) {
    AtspiError roleError;
    const AtspiRoleFacts facts = roleFacts(accessible, roleError);
    if (roleError.failed()) {
        // If not even the role can be read and the error is only the general one, the element is
        // taken to be gone, which callers can act on; more specific errors are kept.
        return failure(roleError.code() == kAXErrorFailure ? kAXErrorInvalidUIElement : roleError.code());
    }
    return readAccessible(accessible, facts, attribute);
}

// Answers one attribute from facts already fetched, which must belong to this same accessible.
// Attributes not handled here end as kAXErrorAttributeUnsupported, while known ones without
// content mostly give kAXErrorNoValue, so a caller can tell the two cases apart.
AXReply<AXObject> readAccessible(AtspiAccessible* accessible, const AtspiRoleFacts& facts,
                                 const QString& attribute) {
    const QString role = axRoleForAtspi(facts);
    const auto is = [&](const char* name) { return attribute == QLatin1String(name); };
    // What a password field holds is never read, not even its length.
    if (facts.role == ATSPI_ROLE_PASSWORD_TEXT &&
        (is("AXValue") || is("AXSelectedText") || is("AXSelectedTextRange") || is("AXNumberOfCharacters"))) {
        return failure(kAXErrorNoValue);
    }

    if (is("AXRole")) {
        return success(role);
    }
    if (is("AXSubrole")) {
        const auto subrole = axSubroleForAtspi(facts);
        return subrole ? success(*subrole) : failure(kAXErrorNoValue);
    }
    if (is("AXRoleDescription")) {
        AtspiError error;
        return nonEmptyText(takeText(atspi_accessible_get_localized_role_name(accessible, error.out())));
    }
    if (is("AXTitle")) {
        // The name of static text is served as its AXValue, see valueOf(), so it is not repeated
        // as a title.
        if (role == QLatin1String("AXStaticText")) {
            return failure(kAXErrorNoValue);
        }
        AtspiError error;
        return nonEmptyText(takeText(atspi_accessible_get_name(accessible, error.out())));
    }
    if (is("AXDescription")) {
        AtspiError error;
        return nonEmptyText(takeText(atspi_accessible_get_description(accessible, error.out())));
    }
    if (is("AXValue")) {
        return valueOf(accessible, facts, role);
    }
    if (is("AXPlaceholderValue")) {
        return nonEmptyText(objectAttribute(accessible, "placeholder-text"));
    }
    if (is("AXIdentifier")) {
        AtspiError error;
        return nonEmptyText(takeText(atspi_accessible_get_accessible_id(accessible, error.out())));
    }
    if (is("AXEnabled")) {
        return success(hasState(accessible, ATSPI_STATE_ENABLED));
    }
    if (is("AXFocused")) {
        return success(hasState(accessible, ATSPI_STATE_FOCUSED));
    }
    if (is("AXPosition") || is("AXSize") || is("AXFrame")) {
        return extents(accessible, attribute);
    }
    if (is("AXSelectedText") || is("AXSelectedTextRange") || is("AXNumberOfCharacters")) {
        GObjectPtr<AtspiText> text(atspi_accessible_get_text_iface(accessible));
        // These three attributes make sense only for text, so an element without the text
        // interface does not support them, rather than having no value.
        if (!text) {
            return failure(kAXErrorAttributeUnsupported);
        }
        if (is("AXSelectedText")) {
            return selectedText(accessible, text.get());
        }
        if (is("AXSelectedTextRange")) {
            return selectedRange(text.get());
        }
        AtspiError error;
        const int count = atspi_text_get_character_count(text.get(), error.out());
        return error.failed() ? failure(error.code()) : success(AXNumber{double(count)});
    }
    if (is("AXChildren") || is("AXChildrenInNavigationOrder") || is("AXContents")) {
        return success(elementList(childrenOf(accessible)));
    }
    if (is("AXVisibleRows")) {
        // Rows exist only in tables and outlines; other roles are turned away before any child is
        // requested.
        if (role != QLatin1String("AXTable") && role != QLatin1String("AXOutline")) {
            return failure(kAXErrorAttributeUnsupported);
        }
        return success(elementList(AtspiSearch::showingChildren(accessible)));
    }
    if (is("AXVisibleChildren")) {
        // Keeps the showing children in their order. The hidden ones are released right here,
        // since only the kept ones reach elementList() and find a new owner there.
        std::vector<AtspiAccessible*> visible;
        for (AtspiAccessible* child : childrenOf(accessible)) {
            if (hasState(child, ATSPI_STATE_SHOWING)) {
                visible.push_back(child);
            } else {
                g_object_unref(child);
            }
        }
        return success(elementList(std::move(visible)));
    }
    if (is("AXParent")) {
        AtspiError error;
        AtspiAccessible* parent = atspi_accessible_get_parent(accessible, error.out());
        return parent ? success(wrapAccessible(parent)) : failure(kAXErrorNoValue);
    }
    if (is("AXWindow") || is("AXTopLevelUIElement")) {
        // Both names give the same element, the nearest window, and a window is its own answer
        // because the walk starts at the element itself.
        AtspiAccessible* window = ancestorWindow(accessible);
        return window ? success(wrapAccessible(window)) : failure(kAXErrorNoValue);
    }
    if (is("AXURL") || is("AXDocument")) {
        bool isDocument = false;
        const QString address = documentAddress(accessible, isDocument);
        if (!isDocument) {
            return failure(kAXErrorAttributeUnsupported);
        }
        if (address.isEmpty()) {
            return failure(kAXErrorNoValue);
        }
        // The same address in two types: a QUrl for AXURL, a plain string for AXDocument.
        return is("AXURL") ? success(QUrl(address)) : success(address);
    }
    return failure(kAXErrorAttributeUnsupported);
}

// Handles what concerns an application as a whole, its focus and its windows; other attributes are
// read from the application's own accessible. The application is looked up by process id on each
// call, so one that has quit gives kAXErrorInvalidUIElement.
AXReply<AXObject> readApplication(qint64 pid, const QString& attribute) {
    GObjectPtr<AtspiAccessible> application(findApplication(pid));
    if (!application) {
        return failure(kAXErrorInvalidUIElement);
    }
    if (attribute == QLatin1String("AXFocusedUIElement")) {
        AtspiAccessible* focused = focusedAccessible(application.get());
        return focused ? success(wrapAccessible(focused)) : failure(kAXErrorNoValue);
    }
    if (attribute == QLatin1String("AXFocusedWindow") || attribute == QLatin1String("AXMainWindow")) {
        AtspiAccessible* chosen = nullptr;
        for (AtspiAccessible* window : windowsOf(application.get())) {
            // Takes the first window in the list that is active or showing and keeps its
            // reference; the others are released as the loop passes them.
            if (!chosen && (hasState(window, ATSPI_STATE_ACTIVE) || hasState(window, ATSPI_STATE_SHOWING))) {
                chosen = window;
            } else {
                g_object_unref(window);
            }
        }
        if (!chosen) {
            return failure(kAXErrorNoValue);
        }
        // Woken before it is handed out, so that a caller who goes on to read the window's
        // contents has a tree to walk.
        wakeAccessibilityTree(chosen);
        return success(wrapAccessible(chosen));
    }
    if (attribute == QLatin1String("AXWindows")) {
        return success(elementList(windowsOf(application.get())));
    }
    return readAccessible(application.get(), attribute);
}

} // namespace

namespace AtspiAttributes {

// Entry point for a single attribute. The three kinds differ in what they hold: nothing for the
// system-wide element, a process id for an application, an accessible for the rest.
AXReply<AXObject> read(const AtspiElement& element, const QString& attribute) {
    switch (element.kind) {
    case AtspiElement::Kind::systemWide:
        if (attribute == QLatin1String("AXFocusedUIElement")) {
            AtspiAccessible* focused = focusedAccessible(nullptr);
            return focused ? success(wrapAccessible(focused)) : failure(kAXErrorNoValue);
        }
        if (attribute == QLatin1String("AXFocusedApplication")) {
            // The focused element is only a step towards its application, so it is held just for
            // this block and released when the block ends.
            GObjectPtr<AtspiAccessible> focused(focusedAccessible(nullptr));
            AtspiError error;
            AtspiAccessible* application =
                focused ? atspi_accessible_get_application(focused.get(), error.out()) : nullptr;
            return application ? success(wrapAccessible(application)) : failure(kAXErrorNoValue);
        }
        return failure(kAXErrorAttributeUnsupported);
    case AtspiElement::Kind::application:
        // An application has no text of its own, so its selected text comes from the X11 primary
        // selection, and only if that selection is owned by this process.
        if (attribute == QLatin1String("AXSelectedText")) {
            auto primary = X11PrimarySelection::textOwnedBy(element.pid);
            return primary ? success(std::move(*primary)) : failure(kAXErrorNoValue);
        }
        return readApplication(element.pid, attribute);
    case AtspiElement::Kind::accessible:
        return readAccessible(element.accessible, attribute);
    }
    return failure(kAXErrorFailure);
}

// Reads several attributes into a list with one entry per attribute, in the order asked for. An
// attribute that fails leaves its error in its slot, so the positions still match: for a title, an
// unsupported name and a role, the second of three entries is an error.
AXReply<AXArray> readMany(const AtspiElement& element, const QStringList& attributes) {
    // These two errors concern the element or the connection and not one attribute, so going on
    // would only repeat them; they end the whole call without values.
    const auto stop = [](AXError error) {
        return error == kAXErrorInvalidUIElement || error == kAXErrorCannotComplete;
    };
    AXArray values;
    if (element.kind != AtspiElement::Kind::accessible) {
        for (const QString& attribute : attributes) {
            auto reply = read(element, attribute);
            if (stop(reply.error)) {
                return {reply.error, std::nullopt};
            }
            values.push_back(reply.error == kAXErrorSuccess ? std::move(*reply.value)
                                                            : axBoxedError(reply.error));
        }
        return {kAXErrorSuccess, std::move(values)};
    }
    // The role and states once for all the attributes, and position and size from one extents request.
    AtspiError roleError;
    const AtspiRoleFacts facts = roleFacts(element.accessible, roleError);
    if (roleError.failed()) {
        return {roleError.code() == kAXErrorFailure ? kAXErrorInvalidUIElement : roleError.code(),
                std::nullopt};
    }
    std::optional<QRectF> frame;
    // Worth a shared request only when both are wanted. If it fails with an error that does not
    // stop the call, frame stays empty and the loop asks for each attribute on its own, which puts
    // the errors into their slots.
    if (attributes.contains(QStringLiteral("AXPosition")) && attributes.contains(QStringLiteral("AXSize"))) {
        auto reply = extents(element.accessible, QStringLiteral("AXFrame"));
        if (stop(reply.error)) {
            return {reply.error, std::nullopt};
        }
        if (reply.value) {
            if (const auto* box = std::get_if<AXValueBox>(&reply.value->value)) {
                if (const auto* rect = std::get_if<QRectF>(&box->payload)) {
                    frame = *rect;
                }
            }
        }
    }
    for (const QString& attribute : attributes) {
        if (frame && attribute == QLatin1String("AXPosition")) {
            values.push_back(AXValueBox{AXValueType::cgPoint, frame->topLeft()});
            continue;
        }
        if (frame && attribute == QLatin1String("AXSize")) {
            values.push_back(AXValueBox{AXValueType::cgSize, frame->size()});
            continue;
        }
        auto reply = readAccessible(element.accessible, facts, attribute);
        if (stop(reply.error)) {
            return {reply.error, std::nullopt};
        }
        values.push_back(reply.error == kAXErrorSuccess ? std::move(*reply.value)
                                                        : axBoxedError(reply.error));
    }
    return {kAXErrorSuccess, std::move(values)};
}

// Returns up to maxValues entries starting at index. For children only the wanted part is
// requested, which matters for long lists; for other attributes the whole array is read and then
// cut. Negative arguments are refused before anything is requested.
AXReply<AXArray> readSlice(const AtspiElement& element, const QString& attribute, qint64 index,
                           qint64 maxValues) {
    if (index < 0 || maxValues < 0) {
        return {kAXErrorIllegalArgument, std::nullopt};
    }
    const bool childList =
        attribute == QLatin1String("AXChildren") || attribute == QLatin1String("AXChildrenInNavigationOrder");
    if (childList && element.kind != AtspiElement::Kind::systemWide) {
        GObjectPtr<AtspiAccessible> accessible(accessibleOf(element));
        if (!accessible) {
            return {kAXErrorInvalidUIElement, std::nullopt};
        }
        // childrenOf() takes int, so larger numbers are capped at INT_MAX instead of wrapping
        // round: a maxValues of 5,000,000,000 would otherwise turn into 705,032,704.
        const auto children = childrenOf(accessible.get(), int(std::min<qint64>(index, INT_MAX)),
                                         int(std::min<qint64>(maxValues, INT_MAX)));
        return {kAXErrorSuccess, std::get<AXArray>(elementList(children).value)};
    }
    return arraySlice(read(element, attribute), index, maxValues);
}

// Counts children with a single request, without fetching or wrapping them. Other attributes are
// read in full and their entries counted; one that holds a single value, such as AXRole, is an
// illegal argument.
AXReply<qint64> count(const AtspiElement& element, const QString& attribute) {
    if (attribute == QLatin1String("AXChildren") && element.kind != AtspiElement::Kind::systemWide) {
        GObjectPtr<AtspiAccessible> accessible(accessibleOf(element));
        if (!accessible) {
            return {kAXErrorInvalidUIElement, std::nullopt};
        }
        AtspiError error;
        const int children = atspi_accessible_get_child_count(accessible.get(), error.out());
        return error.failed() ? AXReply<qint64>{error.code(), std::nullopt}
                              : AXReply<qint64>{kAXErrorSuccess, children};
    }
    auto reply = read(element, attribute);
    if (reply.error != kAXErrorSuccess) {
        return {reply.error, std::nullopt};
    }
    const AXArray* array = std::get_if<AXArray>(&reply.value->value);
    return array ? AXReply<qint64>{kAXErrorSuccess, qint64(array->size())}
                 : AXReply<qint64>{kAXErrorIllegalArgument, std::nullopt};
}

// Answers attributes that need a parameter: a search among the element's descendants, or the text
// or screen bounds of a character range.
AXReply<AXObject> readParameterized(const AtspiElement& element, const QString& attribute,
                                    const AXObject& parameter) {
    GObjectPtr<AtspiAccessible> accessible(accessibleOf(element));
    if (!accessible) {
        return failure(element.kind == AtspiElement::Kind::systemWide
                           ? kAXErrorParameterizedAttributeUnsupported
                           : kAXErrorInvalidUIElement);
    }
    // Handled first because a search needs neither a text interface nor a range, unlike the two
    // attributes below.
    if (attribute == QLatin1String("AXUIElementsForSearchPredicate")) {
        return AtspiSearch::searchPredicateMatches(accessible.get(), parameter);
    }
    AtspiError roleError;
    // The same rule as in readAccessible(): neither the characters of a password field nor their
    // positions are given out.
    if (atspi_accessible_get_role(accessible.get(), roleError.out()) == ATSPI_ROLE_PASSWORD_TEXT) {
        return failure(kAXErrorNoValue);
    }
    GObjectPtr<AtspiText> text(atspi_accessible_get_text_iface(accessible.get()));
    const bool stringForRange = attribute == QLatin1String("AXStringForRange");
    const bool boundsForRange = attribute == QLatin1String("AXBoundsForRange");
    if (!text || (!stringForRange && !boundsForRange)) {
        return failure(kAXErrorParameterizedAttributeUnsupported);
    }
    const AXValueBox* box = std::get_if<AXValueBox>(&parameter.value);
    const AXRange* range = box ? std::get_if<AXRange>(&box->payload) : nullptr;
    // AT-SPI offsets are int, so the end of the range has to fit as well as its start. Location 10
    // with length 5 passes and becomes 10 to 15; an empty range is allowed.
    if (!range || range->location < 0 || range->length < 0 || range->location + range->length > INT_MAX) {
        return failure(kAXErrorIllegalArgument);
    }
    const int start = int(range->location);
    const int end = int(range->location + range->length);
    AtspiError error;
    if (stringForRange) {
        QString part = takeText(atspi_text_get_text(text.get(), start, end, error.out()));
        return error.failed() ? failure(error.code()) : success(part);
    }
    AtspiRect* rect =
        atspi_text_get_range_extents(text.get(), start, end, ATSPI_COORD_TYPE_SCREEN, error.out());
    if (!rect) {
        return failure(error.failed() ? error.code() : kAXErrorNoValue);
    }
    const QRectF bounds(rect->x, rect->y, rect->width, rect->height);
    g_free(rect);
    return success(AXValueBox{AXValueType::cgRect, bounds});
}

// Names the attributes an element offers, judged by its interfaces without reading any values. The
// list is a selection: readAccessible() also answers some that are not named here, such as
// AXVisibleChildren. A listed attribute may still have no value.
AXReply<AXArray> attributeNames(const AtspiElement& element) {
    if (element.kind == AtspiElement::Kind::systemWide) {
        return {kAXErrorSuccess, textObjects({"AXFocusedUIElement", "AXFocusedApplication"})};
    }
    GObjectPtr<AtspiAccessible> accessible(accessibleOf(element));
    if (!accessible) {
        return {kAXErrorInvalidUIElement, std::nullopt};
    }
    QStringList names{"AXRole",    "AXSubrole", "AXRoleDescription", "AXTitle",    "AXDescription",
                      "AXEnabled", "AXFocused", "AXParent",          "AXChildren", "AXIdentifier"};
    if (element.kind == AtspiElement::Kind::application) {
        names << "AXFocusedUIElement"
              << "AXFocusedWindow"
              << "AXWindows";
    }
    if (GObjectPtr<AtspiComponent> component{atspi_accessible_get_component_iface(accessible.get())}) {
        names << "AXPosition"
              << "AXSize"
              << "AXFrame"
              << "AXWindow";
    }
    // Text and value both bring AXValue, so the value interface is asked for only when there is no
    // text; the name then appears just once.
    if (GObjectPtr<AtspiText> text{atspi_accessible_get_text_iface(accessible.get())}) {
        names << "AXValue"
              << "AXSelectedText"
              << "AXSelectedTextRange"
              << "AXNumberOfCharacters"
              << "AXPlaceholderValue";
    } else if (GObjectPtr<AtspiValue> value{atspi_accessible_get_value_iface(accessible.get())}) {
        names << "AXValue";
    }
    if (GObjectPtr<AtspiDocument> document{atspi_accessible_get_document_iface(accessible.get())}) {
        names << "AXURL"
              << "AXDocument";
    }
    return {kAXErrorSuccess, textObjects(names)};
}

// Only elements with text offer parameterized attributes here, and both of them take a character
// range. The search predicate that readParameterized() also accepts is not listed. The system-wide
// element has none, which is a success with an empty list.
AXReply<AXArray> parameterizedAttributeNames(const AtspiElement& element) {
    GObjectPtr<AtspiAccessible> accessible(accessibleOf(element));
    if (!accessible) {
        return element.kind == AtspiElement::Kind::systemWide
                   ? AXReply<AXArray>{kAXErrorSuccess, AXArray()}
                   : AXReply<AXArray>{kAXErrorInvalidUIElement, std::nullopt};
    }
    GObjectPtr<AtspiText> text(atspi_accessible_get_text_iface(accessible.get()));
    return {kAXErrorSuccess, text ? textObjects({"AXStringForRange", "AXBoundsForRange"}) : AXArray()};
}

} // namespace AtspiAttributes
