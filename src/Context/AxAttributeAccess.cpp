/*
 * Carries requests to the installed accessibility backend and turns its replies into typed values.
 * Most single reads go through withBackend, which refuses requests that cannot be made and evens
 * out the reply, so that the code after it can rely on error and value agreeing. Batch reads,
 * writes and actions call the backend directly and repeat the checks they need. Array replies then
 * pass through unpackAll or textList, while single values stay packed until the caller unpacks
 * them. No state is kept between calls: the backend is fetched anew for each request.
 */
#include "Context/AxAttributeAccess.h"

#include "Context/ContextServices.h"

#include <cmath>

AXConvertedValue unpackAttributeValue(const AXObject& object) {
    // An empty element also counts as an element here, so a caller must test the result before
    // using it.
    if (const AXUIElement* element = std::get_if<AXUIElement>(&object.value)) {
        return *element;
    }
    if (const AXValueBox* box = std::get_if<AXValueBox>(&object.value)) {
        switch (box->type) {
        case AXValueType::cgPoint:
            // The type tag and the payload are stored separately and may disagree. A box tagged
            // cgPoint that holds a QSizeF fails this test, leaves the switch and is returned as
            // the untouched platform object; the other kinds work the same way.
            if (const QPointF* point = std::get_if<QPointF>(&box->payload)) {
                return *point;
            }
            break;
        case AXValueType::cgSize:
            if (const QSizeF* size = std::get_if<QSizeF>(&box->payload)) {
                return *size;
            }
            break;
        case AXValueType::cgRect:
            if (const QRectF* rect = std::get_if<QRectF>(&box->payload)) {
                return *rect;
            }
            break;
        case AXValueType::cfRange:
            if (const AXRange* range = std::get_if<AXRange>(&box->payload)) {
                return *range;
            }
            break;
        case AXValueType::axError:
            if (const AXError* code = std::get_if<AXError>(&box->payload)) {
                // The code is wrapped in a type of its own, so that a list of values can hold a
                // failed entry that callers tell apart from a real value.
                return AXErrorValue{*code};
            }
            break;
        case AXValueType::illegal:
            break;
        }
    }
    return object;
}

namespace AxConversionDetail {
std::optional<qint64> integralNumber(const AXConvertedValue& value) {
    const auto number = platformObject<AXNumber>(value);
    // Only whole numbers pass: 3.0 gives 3, while 3.5, NaN and infinity give none. The bound lies
    // just below 2^63 (about 9.223e18), because casting a floating-point value outside the range
    // of qint64 is undefined; the few whole numbers between the two are refused as well.
    if (!number || !std::isfinite(number->value) || std::trunc(number->value) != number->value ||
        std::fabs(number->value) >= 9.2e18) {
        return std::nullopt;
    }
    return static_cast<qint64>(number->value);
}
} // namespace AxConversionDetail

std::optional<bool> AXConversion<bool>::from(const AXConvertedValue& value) {
    if (const auto flag = AxConversionDetail::platformObject<bool>(value)) {
        return flag;
    }
    // A number stands in for a boolean only when it is exactly 0 or 1; 2 gives none and not true.
    if (const auto number = AxConversionDetail::platformObject<AXNumber>(value)) {
        if (number->value == 0 || number->value == 1) {
            return number->value == 1;
        }
    }
    return std::nullopt;
}

AXObject packAttributeValue(const AXRange& value) {
    // The tag must name the kind of the payload, since unpackAttributeValue looks for the payload
    // by its tag. This holds for each boxing overload below.
    return AXValueBox{AXValueType::cfRange, value};
}

AXObject packAttributeValue(const QPointF& value) {
    return AXValueBox{AXValueType::cgPoint, value};
}

AXObject packAttributeValue(const QRectF& value) {
    return AXValueBox{AXValueType::cgRect, value};
}

AXObject packAttributeValue(const QSizeF& value) {
    return AXValueBox{AXValueType::cgSize, value};
}

AXObject packAttributeValue(const AXObject& value) {
    return value;
}

namespace AxAccess {
namespace {

// Runs a request on the installed backend, or answers the code of why it cannot be made.
template <typename Reply, typename Request> Reply withBackend(const AXUIElement& element, Request&& request) {
    const auto backend = sharedAxBackend();
    // The backend is tested before the element, so when both are missing the answer is
    // kAXErrorAPIDisabled.
    if (!backend) {
        return Reply{kAXErrorAPIDisabled, std::nullopt};
    }
    if (!element) {
        return Reply{kAXErrorIllegalArgument, std::nullopt};
    }
    Reply reply = request(*backend);
    // After this step and the next, the error is success exactly when a value is present. Callers
    // depend on it: some dereference the value after testing only the error, others return the
    // value without looking at the error.
    if (reply.error == kAXErrorSuccess && !reply.value) {
        reply.error = kAXErrorNoValue;
    }
    if (reply.error != kAXErrorSuccess) {
        reply.value.reset(); // a value handed back with an error is never used
    }
    return reply;
}

std::vector<AXConvertedValue> unpackAll(const AXArray& array) {
    std::vector<AXConvertedValue> values;
    values.reserve(array.size());
    // Order and count are kept, so entry i of the result belongs to entry i of the array. Only one
    // level is unpacked: an array inside the array stays a platform object.
    for (const AXObject& entry : array) {
        values.push_back(unpackAttributeValue(entry));
    }
    return values;
}

std::optional<QStringList> textList(const AXReply<AXArray>& reply) {
    // Only the error is tested before the value is dereferenced, so a reply that claims success
    // must hold a value; withBackend ensures this for names(), and readElements checks it first.
    // An empty array gives an empty list, not none.
    if (reply.error != kAXErrorSuccess) {
        return std::nullopt;
    }
    QStringList names;
    for (const AXObject& entry : *reply.value) {
        const QString* text = std::get_if<QString>(&entry.value);
        if (!text) {
            return std::nullopt;
        }
        names.append(*text);
    }
    return names;
}

using NamesRequest = AXReply<AXArray> (AxBackend::*)(const AXUIElement&);

std::optional<QStringList> names(const AXUIElement& element, NamesRequest request) {
    return textList(withBackend<AXReply<AXArray>>(
        element, [&](AxBackend& backend) { return (backend.*request)(element); }));
}

} // namespace

AXReply<AXObject> copyAttribute(const AXUIElement& element, const QString& name) {
    return withBackend<AXReply<AXObject>>(
        element, [&](AxBackend& backend) { return backend.copyAttributeValue(element, name); });
}

std::optional<std::vector<AXConvertedValue>> multipleAttributeValues(const AXUIElement& element,
                                                                     const QStringList& names) {
    const auto reply = withBackend<AXReply<AXArray>>(
        element, [&](AxBackend& backend) { return backend.copyMultipleAttributeValues(element, names); });
    // None means that the request as a whole failed; a single failed attribute does not end up
    // here but stays in the list as an entry.
    if (reply.error != kAXErrorSuccess) {
        return std::nullopt;
    }
    return unpackAll(*reply.value);
}

std::vector<AXElementValues> readElements(const std::vector<AXUIElement>& elements, const QStringList& names,
                                          bool actionNames) {
    // Sized up front so that each element has a result even when it is not asked; those entries
    // keep both fields at none.
    std::vector<AXElementValues> results(elements.size());
    const auto backend = sharedAxBackend();
    if (!backend) {
        return results;
    }
    // Elements that are none get no request, as with the single reads.
    std::vector<AXUIElement> asked;
    // Maps an index among the asked elements back to its index in the input. For {A, empty, B} the
    // asked list is {A, B} and positions is {0, 2}, so readouts[1] lands in results[2].
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (elements[i]) {
            asked.push_back(elements[i]);
            positions.push_back(i);
        }
    }
    if (asked.empty()) {
        return results;
    }
    const auto readouts = backend->readElements(asked, names, actionNames);
    // Bounded by both sizes: with too few readouts the remaining elements keep none, and surplus
    // ones are ignored.
    for (std::size_t i = 0; i < readouts.size() && i < positions.size(); ++i) {
        const AXElementReadout& readout = readouts[i];
        AXElementValues& result = results[positions[i]];
        // These replies did not pass through withBackend, so success without a value is possible
        // and both parts are tested.
        if (readout.values.error == kAXErrorSuccess && readout.values.value) {
            result.values = unpackAll(*readout.values.value);
        }
        if (readout.actionNames && readout.actionNames->value) {
            result.actionNames = textList(*readout.actionNames);
        }
    }
    return results;
}

Result<std::vector<AXConvertedValue>, AXError> attributeValuesResult(const AXUIElement& element,
                                                                     const QString& name, qint64 maxValues) {
    const auto reply = withBackend<AXReply<AXArray>>(element, [&](AxBackend& backend) {
        return backend.copyAttributeValues(element, name, 0, maxValues);
    });
    if (reply.error != kAXErrorSuccess) {
        return fail(reply.error);
    }
    return unpackAll(*reply.value);
}

std::vector<Result<std::vector<AXConvertedValue>, AXError>>
attributeValuesResults(const std::vector<AXUIElement>& elements, const QString& name, qint64 maxValues) {
    std::vector<Result<std::vector<AXConvertedValue>, AXError>> results;
    results.reserve(elements.size());
    const auto backend = sharedAxBackend();
    std::vector<AXUIElement> asked;
    for (const AXUIElement& element : elements) {
        if (element) {
            asked.push_back(element);
        }
    }
    // The backend is not called when there is nothing to ask.
    auto replies = backend && !asked.empty() ? backend->copyAttributeValuesOfEach(asked, name, 0, maxValues)
                                             : std::vector<AXReply<AXArray>>();
    // Moves on only for elements that were asked, which keeps it in step with the replies. For {A,
    // empty, B}, A takes replies[0], the empty one gets its error without using a reply, and B
    // takes replies[1].
    std::size_t next = 0;
    for (const AXUIElement& element : elements) {
        // This code remains when the backend returned fewer replies than elements asked. The other
        // cases follow the order and codes of withBackend, so a batch reports what the single read
        // would.
        AXError error = kAXErrorFailure;
        if (!backend) {
            error = kAXErrorAPIDisabled;
        } else if (!element) {
            error = kAXErrorIllegalArgument;
        } else if (next < replies.size()) {
            const AXReply<AXArray>& reply = replies[next++];
            if (reply.error == kAXErrorSuccess && reply.value) {
                results.emplace_back(unpackAll(*reply.value));
                continue;
            }
            error = reply.error != kAXErrorSuccess ? reply.error : kAXErrorNoValue;
        }
        results.emplace_back(fail(error));
    }
    return results;
}

std::optional<std::vector<AXConvertedValue>> attributeValues(const AXUIElement& element, const QString& name,
                                                             qint64 maxValues) {
    auto result = attributeValuesResult(element, name, maxValues);
    if (!result) {
        return std::nullopt;
    }
    return std::move(result).value();
}

AXReply<AXObject> copyParameterizedAttribute(const AXUIElement& element, const QString& name,
                                             const AXObject& parameter) {
    return withBackend<AXReply<AXObject>>(element, [&](AxBackend& backend) {
        return backend.copyParameterizedAttributeValue(element, name, parameter);
    });
}

std::optional<qint64> attributeValueCount(const AXUIElement& element, const QString& name) {
    const auto reply = withBackend<AXReply<qint64>>(
        element, [&](AxBackend& backend) { return backend.getAttributeValueCount(element, name); });
    // No test of the error is needed, as withBackend clears the value on failure. A count of 0 is
    // a present value and differs from none.
    return reply.value;
}

std::optional<QStringList> attributeNames(const AXUIElement& element) {
    return names(element, &AxBackend::copyAttributeNames);
}

std::optional<QStringList> actionNames(const AXUIElement& element) {
    return names(element, &AxBackend::copyActionNames);
}

std::optional<QStringList> parameterizedAttributeNames(const AXUIElement& element) {
    return names(element, &AxBackend::copyParameterizedAttributeNames);
}

bool setAttributeObject(const AXUIElement& element, const QString& name, const AXObject& packed) {
    const auto backend = sharedAxBackend();
    // A write has no reply value, so withBackend does not fit; a missing backend, an empty element
    // and a refusal all read as false.
    if (!backend || !element) {
        return false;
    }
    return backend->setAttributeValue(element, name, packed) == kAXErrorSuccess;
}

std::optional<AXUIElement> elementAtPosition(const AXUIElement& element, double x, double y) {
    const auto reply = withBackend<AXReply<AXUIElement>>(element, [&](AxBackend& backend) {
        return backend.copyElementAtPosition(element, static_cast<float>(x), static_cast<float>(y));
    });
    // A successful reply can still hold an empty element. It becomes none here, so a caller that
    // gets a value has a usable element and needs no second test.
    if (reply.value && !*reply.value) {
        return std::nullopt;
    }
    return reply.value;
}

std::optional<qint64> pid(const AXUIElement& element) {
    return withBackend<AXReply<qint64>>(element, [&](AxBackend& backend) { return backend.getPid(element); })
        .value;
}

AXError performAction(const AXUIElement& element, const QString& action) {
    // The checks mirror those of withBackend, because an action answers with a bare code and no
    // value.
    const auto backend = sharedAxBackend();
    if (!backend) {
        return kAXErrorAPIDisabled;
    }
    if (!element) {
        return kAXErrorIllegalArgument;
    }
    return backend->performAction(element, action);
}

} // namespace AxAccess
