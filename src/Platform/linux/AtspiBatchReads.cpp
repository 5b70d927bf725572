// The batch read of AtspiAttributes: the same answers as readMany and actionNames element by
// element, with the requests of all elements sent together in three rounds (role, states,
// interfaces and plain properties; then what depends on them; then texts and action names).

#include "Platform/linux/AtspiAttributes.h"
#include "Platform/linux/AtspiCalls.h"
#include "Platform/linux/AtspiEmbeddedText.h"
#include "Platform/linux/AtspiVocabulary.h"

#include <atspi/atspi.h>

namespace {

const char* kAccessible = "org.a11y.atspi.Accessible";
const char* kComponent = "org.a11y.atspi.Component";
const char* kAction = "org.a11y.atspi.Action";
const char* kValue = "org.a11y.atspi.Value";
const char* kText = "org.a11y.atspi.Text";

constexpr std::size_t none = std::size_t(-1);

// The attributes this read knows; any other goes through the single reads.
bool isBatchAttribute(const QString& attribute) {
    static const QStringList known{"AXRole",       "AXSubrole",  "AXTitle",   "AXDescription",
                                   "AXValue",      "AXHelp",     "AXEnabled", "AXActivationPoint",
                                   "AXIdentifier", "AXPosition", "AXSize",    "AXPlaceholderValue"};
    return known.contains(attribute);
}

struct ElementCalls {
    AtspiAccessible* accessible = nullptr;
    std::size_t role = none, states = none, interfaces = none, identifier = none, name = none,
                description = none, attributes = none;
    std::size_t extents = none, currentValue = none, characterCount = none, actionCount = none;
    std::size_t text = none;
    std::vector<std::size_t> actionNames;
    AtspiRoleFacts facts;
    unsigned long long stateBits = 0;
    QStringList interfaceNames;

    bool has(int state) const { return state < 64 && (stateBits >> state & 1ULL) != 0; }
    bool implements(const char* interface) const { return interfaceNames.contains(QLatin1String(interface)); }
};

AXReply<AXObject> failure(AXError error) {
    return {error, std::nullopt};
}
AXReply<AXObject> success(AXObject value) {
    return {kAXErrorSuccess, std::move(value)};
}

AXReply<AXObject> expandedValue(AtspiAccessible* accessible, const QString& contents) {
    if (AtspiEmbeddedText::onlyPlaceholders(contents)) {
        return failure(kAXErrorNoValue);
    }
    GObjectPtr<AtspiText> text(atspi_accessible_get_text_iface(accessible));
    if (!text) {
        return failure(kAXErrorNoValue);
    }
    AtspiError error;
    const int length = atspi_text_get_character_count(text.get(), error.out());
    return error.failed()
               ? failure(error.code())
               : success(AtspiEmbeddedText::expandedText(accessible, text.get(), 0, length, false));
}

AXReply<AXObject> nonEmptyText(AtspiCallBatch& batch, std::size_t call) {
    const auto text = call == none ? std::nullopt : AtspiReply::text(batch.reply(call));
    return text && !text->isEmpty() ? success(*text) : failure(kAXErrorNoValue);
}

AXReply<AXObject> valueOf(AtspiCallBatch& batch, const ElementCalls& calls, const QString& role) {
    if (valueIsCheckedState(role, calls.facts)) {
        const bool on = calls.has(ATSPI_STATE_CHECKED) || calls.has(ATSPI_STATE_PRESSED);
        return success(AXNumber{on ? 1.0 : 0.0});
    }
    if (calls.currentValue != none) {
        const auto current = AtspiReply::number(batch.reply(calls.currentValue));
        return current ? success(AXNumber{*current})
                       : failure(batch.error(calls.currentValue) ? batch.error(calls.currentValue)
                                                                 : kAXErrorFailure);
    }
    if (calls.characterCount != none) {
        if (const AXError error = batch.error(calls.characterCount)) {
            return failure(error);
        }
        if (const AXError error = batch.error(calls.text)) {
            return failure(error);
        }
        const QString contents = AtspiReply::text(batch.reply(calls.text)).value_or(QString());
        if (role == QLatin1String("AXStaticText") && contents.isEmpty()) {
            return nonEmptyText(batch, calls.name);
        }
        if (contents.contains(AtspiEmbeddedText::placeholder)) {
            return expandedValue(calls.accessible, contents);
        }
        return success(contents);
    }
    if (role == QLatin1String("AXStaticText")) {
        return nonEmptyText(batch, calls.name);
    }
    return failure(kAXErrorNoValue);
}

AXReply<AXArray> valuesOf(AtspiCallBatch& batch, const ElementCalls& calls, const QStringList& attributes) {
    if (const AXError error = batch.error(calls.role)) {
        return {error == kAXErrorFailure ? kAXErrorInvalidUIElement : error, std::nullopt};
    }
    const QString role = axRoleForAtspi(calls.facts);
    const bool password = calls.facts.role == ATSPI_ROLE_PASSWORD_TEXT;
    std::optional<AXReply<AXObject>> frame;
    if (calls.extents != none) {
        auto rect = AtspiReply::rectangle(batch.reply(calls.extents));
        if (rect && !rect->isValid() && isDocument(calls.facts.role)) {
            rect = parentExtents(calls.accessible);
        }
        frame = rect ? success(AXValueBox{AXValueType::cgRect, *rect})
                     : failure(batch.error(calls.extents) ? batch.error(calls.extents) : kAXErrorNoValue);
    } else {
        frame = failure(kAXErrorAttributeUnsupported);
    }
    AXArray values;
    for (const QString& attribute : attributes) {
        const auto is = [&](const char* name) { return attribute == QLatin1String(name); };
        AXReply<AXObject> reply = failure(kAXErrorAttributeUnsupported);
        if (is("AXRole")) {
            reply = success(role);
        } else if (is("AXSubrole")) {
            const auto subrole = axSubroleForAtspi(calls.facts);
            reply = subrole ? success(*subrole) : failure(kAXErrorNoValue);
        } else if (is("AXTitle")) {
            reply = role == QLatin1String("AXStaticText") ? failure(kAXErrorNoValue)
                                                          : nonEmptyText(batch, calls.name);
        } else if (is("AXDescription")) {
            reply = nonEmptyText(batch, calls.description);
        } else if (is("AXValue")) {
            // What a password field holds is never read.
            reply = password ? failure(kAXErrorNoValue) : valueOf(batch, calls, role);
        } else if (is("AXPlaceholderValue")) {
            const auto placeholder =
                AtspiReply::dictionaryValue(batch.reply(calls.attributes), "placeholder-text");
            reply = placeholder && !placeholder->isEmpty() ? success(*placeholder) : failure(kAXErrorNoValue);
        } else if (is("AXIdentifier")) {
            reply = nonEmptyText(batch, calls.identifier);
        } else if (is("AXEnabled")) {
            reply = success(calls.has(ATSPI_STATE_ENABLED));
        } else if (is("AXPosition") || is("AXSize")) {
            reply = *frame;
            if (reply.value) {
                const QRectF rect = std::get<QRectF>(std::get<AXValueBox>(reply.value->value).payload);
                reply = is("AXPosition") ? success(AXValueBox{AXValueType::cgPoint, rect.topLeft()})
                                         : success(AXValueBox{AXValueType::cgSize, rect.size()});
            }
        }
        if (reply.error == kAXErrorInvalidUIElement || reply.error == kAXErrorCannotComplete) {
            return {reply.error, std::nullopt};
        }
        values.push_back(reply.error == kAXErrorSuccess ? std::move(*reply.value)
                                                        : axBoxedError(reply.error));
    }
    return {kAXErrorSuccess, std::move(values)};
}

AXReply<AXArray> actionNamesOf(AtspiCallBatch& batch, const ElementCalls& calls) {
    if (calls.actionCount == none) {
        return {kAXErrorSuccess, AXArray()};
    }
    if (const AXError error = batch.error(calls.actionCount)) {
        return {error, std::nullopt};
    }
    QStringList names;
    for (const std::size_t call : calls.actionNames) {
        if (const auto name = AtspiReply::text(batch.reply(call))) {
            const QString translated = axActionForAtspi(*name);
            if (!names.contains(translated)) {
                names.append(translated);
            }
        }
    }
    return {kAXErrorSuccess, textObjects(names)};
}

} // namespace

namespace AtspiAttributes {

std::vector<AXElementReadout> readElements(const std::vector<const AtspiElement*>& elements,
                                           const QStringList& attributes, bool actionNames) {
    const bool batchable = std::all_of(attributes.begin(), attributes.end(), isBatchAttribute);
    const auto wants = [&](const char* name) { return attributes.contains(QLatin1String(name)); };
    const bool frame = wants("AXPosition") || wants("AXSize");
    const bool value = wants("AXValue");

    AtspiCallBatch batch;
    std::vector<ElementCalls> calls(elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (!batchable || elements[i]->kind != AtspiElement::Kind::accessible) {
            continue;
        }
        ElementCalls& c = calls[i];
        c.accessible = elements[i]->accessible;
        c.role = batch.call(c.accessible, kAccessible, "GetRole");
        c.states = batch.call(c.accessible, kAccessible, "GetState");
        if (frame || value || actionNames) {
            c.interfaces = batch.call(c.accessible, kAccessible, "GetInterfaces");
        }
        if (wants("AXIdentifier")) {
            c.identifier = batch.property(c.accessible, kAccessible, "AccessibleId");
        }
        if (wants("AXTitle") || value) {
            c.name = batch.property(c.accessible, kAccessible, "Name");
        }
        if (wants("AXDescription")) {
            c.description = batch.property(c.accessible, kAccessible, "Description");
        }
        if (wants("AXPlaceholderValue")) {
            c.attributes = batch.call(c.accessible, kAccessible, "GetAttributes");
        }
    }
    batch.finish();

    for (ElementCalls& c : calls) {
        if (!c.accessible) {
            continue;
        }
        c.facts.role = int(AtspiReply::unsignedNumber(batch.reply(c.role)).value_or(ATSPI_ROLE_INVALID));
        c.stateBits = AtspiReply::states(batch.reply(c.states)).value_or(0);
        c.facts.multiLine = c.has(ATSPI_STATE_MULTI_LINE);
        c.facts.singleLine = c.has(ATSPI_STATE_SINGLE_LINE);
        c.facts.editable = c.has(ATSPI_STATE_EDITABLE);
        if (c.interfaces != none) {
            c.interfaceNames = AtspiReply::texts(batch.reply(c.interfaces)).value_or(QStringList());
        }
        if (frame && c.implements(kComponent)) {
            c.extents = batch.callUnsigned(c.accessible, kComponent, "GetExtents", ATSPI_COORD_TYPE_SCREEN);
        }
        if (value && c.facts.role != ATSPI_ROLE_PASSWORD_TEXT) {
            if (c.implements(kValue)) {
                c.currentValue = batch.property(c.accessible, kValue, "CurrentValue");
            } else if (c.implements(kText)) {
                c.characterCount = batch.property(c.accessible, kText, "CharacterCount");
            }
        }
        if (actionNames && c.implements(kAction)) {
            c.actionCount = batch.property(c.accessible, kAction, "NActions");
        }
    }
    batch.finish();

    for (ElementCalls& c : calls) {
        if (c.characterCount != none) {
            const int length = AtspiReply::integer(batch.reply(c.characterCount)).value_or(0);
            c.text = batch.call(c.accessible, kText, "GetText", {0, length});
        }
        const int count =
            c.actionCount == none ? 0 : AtspiReply::integer(batch.reply(c.actionCount)).value_or(0);
        for (int index = 0; index < count; ++index) {
            c.actionNames.push_back(batch.call(c.accessible, kAction, "GetName", {index}));
        }
    }
    batch.finish();

    std::vector<AXElementReadout> readouts;
    readouts.reserve(elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (!calls[i].accessible) {
            AXElementReadout readout{readMany(*elements[i], attributes), std::nullopt};
            if (actionNames) {
                readout.actionNames = AtspiAttributes::actionNames(*elements[i]);
            }
            readouts.push_back(std::move(readout));
            continue;
        }
        AXElementReadout readout{valuesOf(batch, calls[i], attributes), std::nullopt};
        if (actionNames) {
            readout.actionNames = actionNamesOf(batch, calls[i]);
        }
        readouts.push_back(std::move(readout));
    }
    return readouts;
}

} // namespace AtspiAttributes

namespace AtspiAttributes {

std::vector<AXReply<AXArray>> readSlices(const std::vector<const AtspiElement*>& elements,
                                         const QString& attribute, qint64 index, qint64 maxValues) {
    const bool childList =
        attribute == QLatin1String("AXChildren") || attribute == QLatin1String("AXChildrenInNavigationOrder");
    AtspiCallBatch batch;
    std::vector<std::size_t> calls(elements.size(), none);
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (childList && index >= 0 && maxValues >= 0 &&
            elements[i]->kind == AtspiElement::Kind::accessible) {
            calls[i] = batch.call(elements[i]->accessible, kAccessible, "GetChildren");
        }
    }
    batch.finish();
    std::vector<AXReply<AXArray>> replies;
    replies.reserve(elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i) {
        auto children = calls[i] == none ? std::nullopt : AtspiReply::accessibles(batch.reply(calls[i]));
        if (!children) {
            // As a single read does it: child by child, or nothing when the application is too slow.
            replies.push_back(calls[i] != none && batch.error(calls[i]) == kAXErrorCannotComplete
                                  ? AXReply<AXArray>{kAXErrorSuccess, AXArray()}
                                  : readSlice(*elements[i], attribute, index, maxValues));
            continue;
        }
        AXArray slice;
        for (qint64 position = 0; position < qint64(children->size()); ++position) {
            AtspiAccessible* child = (*children)[std::size_t(position)];
            if (position >= index && qint64(slice.size()) < maxValues) {
                slice.emplace_back(wrapAccessible(child));
            } else {
                g_object_unref(child);
            }
        }
        replies.push_back({kAXErrorSuccess, std::move(slice)});
    }
    return replies;
}

} // namespace AtspiAttributes
