// The action names, writes, actions and hit tests of AtspiAttributes.

#include "Platform/linux/AtspiAttributes.h"
#include "Platform/linux/AtspiVocabulary.h"

#include <atspi/atspi.h>

namespace AtspiAttributes {

// Lists the actions under their AX names, translated from the AT-SPI names. An element without the
// action interface gives an empty list and success, not an error; only a missing element or a
// failed count is reported as a failure.
AXReply<AXArray> actionNames(const AtspiElement& element) {
    if (element.kind == AtspiElement::Kind::systemWide) {
        return {kAXErrorSuccess, AXArray()};
    }
    GObjectPtr<AtspiAccessible> accessible(accessibleOf(element));
    if (!accessible) {
        return {kAXErrorInvalidUIElement, std::nullopt};
    }
    GObjectPtr<AtspiAction> action(atspi_accessible_get_action_iface(accessible.get()));
    QStringList names;
    if (action) {
        AtspiError error;
        const int count = atspi_action_get_n_actions(action.get(), error.out());
        if (error.failed()) {
            return {error.code(), std::nullopt};
        }
        for (int i = 0; i < count; ++i) {
            AtspiError nameError;
            const QString name =
                axActionForAtspi(takeText(atspi_action_get_action_name(action.get(), i, nameError.out())));
            // An action whose name cannot be read is left out without failing the list. Two AT-SPI
            // names may translate to the same AX name, which is then listed once; perform() runs
            // the first action that matches it.
            if (!nameError.failed() && !names.contains(name)) {
                names.append(name);
            }
        }
    }
    return {kAXErrorSuccess, textObjects(names)};
}

// Writes one of four attributes, each through its own AT-SPI interface. A value of the wrong type
// gives kAXErrorIllegalArgument, checked ahead of a missing interface, which gives
// kAXErrorAttributeUnsupported. When a call returns false without setting an error,
// kAXErrorFailure stands in for the code.
AXError write(const AtspiElement& element, const QString& attribute, const AXObject& value) {
    GObjectPtr<AtspiAccessible> accessible(accessibleOf(element));
    if (!accessible) {
        return element.kind == AtspiElement::Kind::systemWide ? kAXErrorAttributeUnsupported
                                                              : kAXErrorInvalidUIElement;
    }
    AtspiError error;
    if (attribute == QLatin1String("AXManualAccessibility") &&
        element.kind == AtspiElement::Kind::application) {
        const bool* on = std::get_if<bool>(&value.value);
        if (!on) {
            return kAXErrorIllegalArgument;
        }
        if (*on) {
            // The windows come with references of their own, so each is released once it has been
            // woken. Writing false skips this and still succeeds.
            for (AtspiAccessible* window : windowsOf(accessible.get())) {
                wakeAccessibilityTree(window);
                g_object_unref(window);
            }
        }
        return kAXErrorSuccess;
    }
    if (attribute == QLatin1String("AXFocused")) {
        const bool* focus = std::get_if<bool>(&value.value);
        GObjectPtr<AtspiComponent> component(atspi_accessible_get_component_iface(accessible.get()));
        if (!focus || !component) {
            return !focus ? kAXErrorIllegalArgument : kAXErrorAttributeUnsupported;
        }
        // Focus can only be grabbed here, not given up: writing false succeeds and changes
        // nothing.
        if (!*focus) {
            return kAXErrorSuccess;
        }
        return atspi_component_grab_focus(component.get(), error.out())
                   ? kAXErrorSuccess
                   : (error.failed() ? error.code() : kAXErrorFailure);
    }
    if (attribute == QLatin1String("AXValue")) {
        const QString* text = std::get_if<QString>(&value.value);
        GObjectPtr<AtspiEditableText> editable(atspi_accessible_get_editable_text_iface(accessible.get()));
        if (!text || !editable) {
            return !text ? kAXErrorIllegalArgument : kAXErrorAttributeUnsupported;
        }
        const QByteArray utf8 = text->toUtf8();
        return atspi_editable_text_set_text_contents(editable.get(), utf8.constData(), error.out())
                   ? kAXErrorSuccess
                   : (error.failed() ? error.code() : kAXErrorFailure);
    }
    if (attribute == QLatin1String("AXSelectedTextRange")) {
        const AXValueBox* box = std::get_if<AXValueBox>(&value.value);
        const AXRange* range = box ? std::get_if<AXRange>(&box->payload) : nullptr;
        GObjectPtr<AtspiText> text(atspi_accessible_get_text_iface(accessible.get()));
        if (!range || !text) {
            return !range ? kAXErrorIllegalArgument : kAXErrorAttributeUnsupported;
        }
        // An AX range is a start and a length, while AT-SPI takes a start and an end: location 5
        // with length 3 becomes 5 to 8.
        const int start = int(range->location);
        const int end = int(range->location + range->length);
        AtspiError countError;
        // Changing selection 0 needs one to exist, so an element without a selection gets a new
        // one instead.
        const bool selected = atspi_text_get_n_selections(text.get(), countError.out()) > 0
                                  ? atspi_text_set_selection(text.get(), 0, start, end, error.out())
                                  : atspi_text_add_selection(text.get(), start, end, error.out());
        return selected ? kAXErrorSuccess : (error.failed() ? error.code() : kAXErrorFailure);
    }
    return kAXErrorAttributeUnsupported;
}

// Finds the action by translating the names back in the same way as actionNames(), since AT-SPI
// runs an action by its index and not by its AX name. Scrolling into view is the exception: it
// belongs to the component interface and is handled before the action list is looked at.
AXError perform(const AtspiElement& element, const QString& action) {
    GObjectPtr<AtspiAccessible> accessible(accessibleOf(element));
    if (!accessible) {
        return element.kind == AtspiElement::Kind::systemWide ? kAXErrorActionUnsupported
                                                              : kAXErrorInvalidUIElement;
    }
    AtspiError error;
    if (action == QLatin1String("AXScrollToVisible")) {
        GObjectPtr<AtspiComponent> component(atspi_accessible_get_component_iface(accessible.get()));
        if (!component) {
            return kAXErrorActionUnsupported;
        }
        return atspi_component_scroll_to(component.get(), ATSPI_SCROLL_ANYWHERE, error.out())
                   ? kAXErrorSuccess
                   : kAXErrorFailure;
    }
    GObjectPtr<AtspiAction> actions(atspi_accessible_get_action_iface(accessible.get()));
    if (!actions) {
        return kAXErrorActionUnsupported;
    }
    const int count = atspi_action_get_n_actions(actions.get(), error.out());
    for (int i = 0; i < count; ++i) {
        AtspiError nameError;
        if (axActionForAtspi(takeText(atspi_action_get_action_name(actions.get(), i, nameError.out()))) ==
            action) {
            // The first match decides the result: if it fails, later actions with the same AX name
            // are not tried.
            AtspiError doError;
            return atspi_action_do_action(actions.get(), i, doError.out())
                       ? kAXErrorSuccess
                       : (doError.failed() ? doError.code() : kAXErrorFailure);
        }
    }
    // Reached when no name matched; a failure to count the actions is told apart from an action
    // that does not exist.
    return error.failed() ? error.code() : kAXErrorActionUnsupported;
}

// Hit test in two steps: first the root that contains the point is chosen, then the search
// descends from it to the deepest element there. The roots are the windows of the applications on
// the desktop, the windows of one application, or the element itself. Coordinates are screen
// coordinates, cut to whole pixels: 10.8 becomes 10.
AXReply<AXUIElement> elementAt(const AtspiElement& element, float x, float y) {
    std::vector<AtspiAccessible*> roots;
    if (element.kind == AtspiElement::Kind::systemWide) {
        if (AtspiAccessible* desktop = atspi_get_desktop(0)) {
            for (AtspiAccessible* application : childrenOf(desktop)) {
                for (AtspiAccessible* window : windowsOf(application)) {
                    roots.push_back(window);
                }
                g_object_unref(application);
            }
            g_object_unref(desktop);
        }
    } else if (AtspiAccessible* accessible = accessibleOf(element)) {
        if (element.kind == AtspiElement::Kind::application) {
            roots = windowsOf(accessible);
            g_object_unref(accessible);
        } else {
            // The reference moves into roots and is released with the others below, unlike the
            // application's, which is released as soon as its windows are known.
            roots.push_back(accessible);
        }
    } else {
        return {kAXErrorInvalidUIElement, std::nullopt};
    }
    AtspiAccessible* hit = nullptr;
    // The loop runs on after a hit because it also releases the roots. The hit takes a reference
    // of its own, so it outlives the release of its root.
    for (AtspiAccessible* root : roots) {
        if (!hit && hasState(root, ATSPI_STATE_SHOWING)) {
            GObjectPtr<AtspiComponent> component(atspi_accessible_get_component_iface(root));
            AtspiError error;
            if (component && atspi_component_contains(component.get(), int(x), int(y),
                                                      ATSPI_COORD_TYPE_SCREEN, error.out())) {
                hit = static_cast<AtspiAccessible*>(g_object_ref(root));
            }
        }
        g_object_unref(root);
    }
    // One request may stop at a child that has children of its own, so the question is repeated on
    // each answer until there is none or the element names itself. The limit of 100 steps ends the
    // descent should elements keep pointing at one another.
    for (int depth = 0; hit && depth < 100; ++depth) {
        GObjectPtr<AtspiComponent> component(atspi_accessible_get_component_iface(hit));
        AtspiError error;
        AtspiAccessible* deeper =
            component ? atspi_component_get_accessible_at_point(component.get(), int(x), int(y),
                                                                ATSPI_COORD_TYPE_SCREEN, error.out())
                      : nullptr;
        if (!deeper || deeper == hit) {
            if (deeper) {
                g_object_unref(deeper);
            }
            break;
        }
        // Only after the next element is held may the current one be let go; hit thus owns exactly
        // one reference throughout.
        g_object_unref(hit);
        hit = deeper;
    }
    if (!hit) {
        return {kAXErrorNoValue, std::nullopt};
    }
    return {kAXErrorSuccess, wrapAccessible(hit)};
}

// An application element already carries its process id, so only a single accessible needs a
// request. The system-wide element belongs to no process and is an illegal argument.
AXReply<qint64> pid(const AtspiElement& element) {
    switch (element.kind) {
    case AtspiElement::Kind::application:
        return {kAXErrorSuccess, element.pid};
    case AtspiElement::Kind::systemWide:
        return {kAXErrorIllegalArgument, std::nullopt};
    case AtspiElement::Kind::accessible: {
        AtspiError error;
        const guint processId = atspi_accessible_get_process_id(element.accessible, error.out());
        return error.failed() ? AXReply<qint64>{error.code(), std::nullopt}
                              : AXReply<qint64>{kAXErrorSuccess, qint64(processId)};
    }
    }
    return {kAXErrorFailure, std::nullopt};
}

} // namespace AtspiAttributes
