#pragma once

// The one layer through which context capture reads and writes other applications' user
// interfaces. It turns the loosely typed platform objects of the installed AxBackend into values
// a caller can test by type, and reports failure in one of two forms: none (the optional reads)
// or the AXError code (the Result reads). Stateless; any thread. Nothing is logged here.
//
// Unpacking: an element stays an element; a boxed point, size, rectangle, range or error code
// becomes that value; anything else (text, number, boolean, array, dictionary, address,
// attributed text, a boxed value of another kind) stays the platform object. Conversion to the
// caller's type never crosses kinds: a point never reads as text and text never as a number.

#include "Foundation/Result.h"
#include "Platform/AxBackend.h"

#include <QStringList>
#include <optional>
#include <variant>
#include <vector>

struct AXErrorValue {
    AXError code = kAXErrorSuccess;
    bool operator==(const AXErrorValue&) const = default;
};

using AXConvertedValue = std::variant<AXUIElement, QPointF, QSizeF, QRectF, AXRange, AXErrorValue, AXObject>;

AXConvertedValue unpackAttributeValue(const AXObject& object);

// Conversion of a converted value to the caller's type: none when it is of another kind.
template <typename T> struct AXConversion;

namespace AxConversionDetail {
template <typename T> std::optional<T> ownKind(const AXConvertedValue& value) {
    if (const T* own = std::get_if<T>(&value)) {
        return *own;
    }
    return std::nullopt;
}
template <typename T> std::optional<T> platformObject(const AXConvertedValue& value) {
    if (const AXObject* object = std::get_if<AXObject>(&value)) {
        if (const T* own = std::get_if<T>(&object->value)) {
            return *own;
        }
    }
    return std::nullopt;
}
std::optional<qint64> integralNumber(const AXConvertedValue& value);
} // namespace AxConversionDetail

template <> struct AXConversion<AXConvertedValue> {
    static std::optional<AXConvertedValue> from(const AXConvertedValue& value) { return value; }
};
template <> struct AXConversion<AXUIElement> {
    static std::optional<AXUIElement> from(const AXConvertedValue& value) {
        return AxConversionDetail::ownKind<AXUIElement>(value);
    }
};
template <> struct AXConversion<QPointF> {
    static std::optional<QPointF> from(const AXConvertedValue& value) {
        return AxConversionDetail::ownKind<QPointF>(value);
    }
};
template <> struct AXConversion<QSizeF> {
    static std::optional<QSizeF> from(const AXConvertedValue& value) {
        return AxConversionDetail::ownKind<QSizeF>(value);
    }
};
template <> struct AXConversion<QRectF> {
    static std::optional<QRectF> from(const AXConvertedValue& value) {
        return AxConversionDetail::ownKind<QRectF>(value);
    }
};
template <> struct AXConversion<AXRange> {
    static std::optional<AXRange> from(const AXConvertedValue& value) {
        return AxConversionDetail::ownKind<AXRange>(value);
    }
};
template <> struct AXConversion<AXErrorValue> {
    static std::optional<AXErrorValue> from(const AXConvertedValue& value) {
        return AxConversionDetail::ownKind<AXErrorValue>(value);
    }
};
template <> struct AXConversion<AXObject> {
    static std::optional<AXObject> from(const AXConvertedValue& value) {
        return AxConversionDetail::ownKind<AXObject>(value);
    }
};
template <> struct AXConversion<QString> {
    static std::optional<QString> from(const AXConvertedValue& value) {
        return AxConversionDetail::platformObject<QString>(value);
    }
};
template <> struct AXConversion<QUrl> {
    static std::optional<QUrl> from(const AXConvertedValue& value) {
        return AxConversionDetail::platformObject<QUrl>(value);
    }
};
template <> struct AXConversion<AXAttributedText> {
    static std::optional<AXAttributedText> from(const AXConvertedValue& value) {
        return AxConversionDetail::platformObject<AXAttributedText>(value);
    }
};
template <> struct AXConversion<AXDictionary> {
    static std::optional<AXDictionary> from(const AXConvertedValue& value) {
        return AxConversionDetail::platformObject<AXDictionary>(value);
    }
};
template <> struct AXConversion<double> {
    static std::optional<double> from(const AXConvertedValue& value) {
        if (const auto number = AxConversionDetail::platformObject<AXNumber>(value)) {
            return number->value;
        }
        return std::nullopt;
    }
};
template <> struct AXConversion<qint64> {
    static std::optional<qint64> from(const AXConvertedValue& value) {
        return AxConversionDetail::integralNumber(value);
    }
};
// A boolean, or a number that is 0 or 1.
template <> struct AXConversion<bool> { static std::optional<bool> from(const AXConvertedValue& value); };
// An array whose every entry converts; none as a whole when one does not.
template <typename T> struct AXConversion<std::vector<T>> {
    static std::optional<std::vector<T>> from(const AXConvertedValue& value) {
        const auto array = AxConversionDetail::platformObject<AXArray>(value);
        if (!array) {
            return std::nullopt;
        }
        std::vector<T> converted;
        converted.reserve(array->size());
        for (const AXObject& entry : *array) {
            auto item = AXConversion<T>::from(unpackAttributeValue(entry));
            if (!item) {
                return std::nullopt;
            }
            converted.push_back(std::move(*item));
        }
        return converted;
    }
};

template <typename T> std::optional<T> convertAXValue(const AXConvertedValue& value) {
    return AXConversion<T>::from(value);
}

// A value of a write, packed for the platform: geometry is boxed, the rest goes as the object.
AXObject packAttributeValue(const AXRange& value);
AXObject packAttributeValue(const QPointF& value);
AXObject packAttributeValue(const QRectF& value);
AXObject packAttributeValue(const QSizeF& value);
AXObject packAttributeValue(const AXObject& value);

namespace AxAccess {

// The installed backend's answer; kAXErrorAPIDisabled without a backend, kAXErrorIllegalArgument
// without an element. A success without a value reads as kAXErrorNoValue.
AXReply<AXObject> copyAttribute(const AXUIElement& element, const QString& name);

template <typename T>
Result<std::optional<T>, AXError> attributeResult(const AXUIElement& element, const QString& name) {
    AXReply<AXObject> reply = copyAttribute(element, name);
    if (reply.error != kAXErrorSuccess) {
        return fail(reply.error);
    }
    return convertAXValue<T>(unpackAttributeValue(*reply.value));
}

template <typename T> std::optional<T> attribute(const AXUIElement& element, const QString& name) {
    auto result = attributeResult<T>(element, name);
    return result ? result.value() : std::nullopt;
}

// One converted value per name, in order; an attribute that failed is an AXErrorValue entry.
std::optional<std::vector<AXConvertedValue>> multipleAttributeValues(const AXUIElement& element,
                                                                     const QStringList& names);
// What multipleAttributeValues and, when asked, actionNames answer for one element of a batch.
struct AXElementValues {
    std::optional<std::vector<AXConvertedValue>> values;
    std::optional<QStringList> actionNames;
};
// The batch form for many elements, in order, with the requests made together where the backend can.
std::vector<AXElementValues> readElements(const std::vector<AXUIElement>& elements, const QStringList& names,
                                          bool actionNames);
// A slice of an array attribute from index 0 with at most maxValues entries.
std::optional<std::vector<AXConvertedValue>> attributeValues(const AXUIElement& element, const QString& name,
                                                             qint64 maxValues);
Result<std::vector<AXConvertedValue>, AXError> attributeValuesResult(const AXUIElement& element,
                                                                     const QString& name, qint64 maxValues);
// attributeValuesResult for many elements, in order, with the requests made together where the
// backend can.
std::vector<Result<std::vector<AXConvertedValue>, AXError>>
attributeValuesResults(const std::vector<AXUIElement>& elements, const QString& name, qint64 maxValues);

AXReply<AXObject> copyParameterizedAttribute(const AXUIElement& element, const QString& name,
                                             const AXObject& parameter);
template <typename T>
std::optional<T> parameterizedAttribute(const AXUIElement& element, const QString& name,
                                        const AXObject& parameter) {
    AXReply<AXObject> reply = copyParameterizedAttribute(element, name, parameter);
    if (reply.error != kAXErrorSuccess) {
        return std::nullopt;
    }
    return convertAXValue<T>(unpackAttributeValue(*reply.value));
}

std::optional<qint64> attributeValueCount(const AXUIElement& element, const QString& name);

// All or nothing: none when the request fails or one entry is not text.
std::optional<QStringList> attributeNames(const AXUIElement& element);
std::optional<QStringList> actionNames(const AXUIElement& element);
std::optional<QStringList> parameterizedAttributeNames(const AXUIElement& element);

bool setAttributeObject(const AXUIElement& element, const QString& name, const AXObject& packed);
template <typename T> bool setAttribute(const AXUIElement& element, const QString& name, const T& value) {
    return setAttributeObject(element, name, packAttributeValue(value));
}
inline bool setAttribute(const AXUIElement& element, const QString& name, bool value) {
    return setAttributeObject(element, name, AXObject(value));
}
inline bool setAttribute(const AXUIElement& element, const QString& name, const QString& value) {
    return setAttributeObject(element, name, AXObject(value));
}

// The element under a screen point; the coordinates are narrowed to 32-bit floats.
std::optional<AXUIElement> elementAtPosition(const AXUIElement& element, double x, double y);
std::optional<qint64> pid(const AXUIElement& element);
// The platform's answer to an action request.
AXError performAction(const AXUIElement& element, const QString& action);

} // namespace AxAccess
