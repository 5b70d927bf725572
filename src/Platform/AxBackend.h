#pragma once

// Access to the user interface of other applications through the desktop's accessibility
// service. The interface speaks the accessibility vocabulary context capture is written in
// (role names such as "AXTextField", attribute names such as "AXSelectedText", AXError codes);
// the Linux implementation translates it to AT-SPI2 at its edge.
//
// Values come back as loosely typed platform objects (AXObject); Context/AxAttributeAccess turns
// them into typed values. Every call is one synchronous request to the other application and
// returns when it answers or when a bounded time-out passes (then kAXErrorCannotComplete).
// Any thread may call it.

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

using AXError = std::int32_t;

// The error codes of the accessibility vocabulary.
inline constexpr AXError kAXErrorSuccess = 0;
inline constexpr AXError kAXErrorFailure = -25200;
inline constexpr AXError kAXErrorIllegalArgument = -25201;
inline constexpr AXError kAXErrorInvalidUIElement = -25202;
inline constexpr AXError kAXErrorCannotComplete = -25204;
inline constexpr AXError kAXErrorAttributeUnsupported = -25205;
inline constexpr AXError kAXErrorActionUnsupported = -25206;
inline constexpr AXError kAXErrorNotImplemented = -25208;
inline constexpr AXError kAXErrorAPIDisabled = -25211;
inline constexpr AXError kAXErrorNoValue = -25212;
inline constexpr AXError kAXErrorParameterizedAttributeUnsupported = -25213;

// One element of another application's user interface. Backends derive their handle from it;
// two handles are the same element when equals() says so, and equal handles hash alike.
class AXUIElementObject {
public:
    virtual ~AXUIElementObject() = default;
    virtual bool equals(const AXUIElementObject& other) const { return this == &other; }
    virtual std::size_t hashValue() const { return std::hash<const void*>()(this); }
};
using AXUIElement = std::shared_ptr<AXUIElementObject>;

struct AXRange {
    qint64 location = 0;
    qint64 length = 0;
    bool operator==(const AXRange&) const = default;
};

// A boxed geometry value, its kinds numbered as the vocabulary numbers them.
enum class AXValueType : int { illegal = 0, cgPoint = 1, cgSize = 2, cgRect = 3, cfRange = 4, axError = 5 };
struct AXValueBox {
    AXValueType type = AXValueType::illegal;
    std::variant<std::monostate, QPointF, QSizeF, QRectF, AXRange, AXError> payload;
};

struct AXNumber {
    double value = 0;
};
struct AXAttributedText {
    QString string;
};

struct AXObject;
using AXArray = std::vector<AXObject>;
using AXDictionary = std::vector<std::pair<QString, AXObject>>;

// A platform object: text, number, boolean, array, dictionary, address, attributed text, a boxed
// value or an element.
struct AXObject {
    std::variant<QString, AXNumber, bool, AXArray, AXDictionary, QUrl, AXAttributedText, AXValueBox,
                 AXUIElement>
        value;

    AXObject() = default;
    template <typename T>
    requires(!std::same_as<std::decay_t<T>, AXObject>) AXObject(T&& v) : value(std::forward<T>(v)) {}
};

inline AXObject axBoxedError(AXError code) {
    return AXValueBox{AXValueType::axError, code};
}

// What a request answers: the code, and the value when the code is kAXErrorSuccess.
template <typename T> struct AXReply {
    AXError error = kAXErrorSuccess;
    std::optional<T> value;
};

// At most `maxValues` values of an array reply from `index` on; the reply's error, or
// kAXErrorIllegalArgument when its value is not an array.
inline AXReply<AXArray> arraySlice(const AXReply<AXObject>& reply, qint64 index, qint64 maxValues) {
    if (reply.error != kAXErrorSuccess) {
        return {reply.error, std::nullopt};
    }
    const AXArray* array = reply.value ? std::get_if<AXArray>(&reply.value->value) : nullptr;
    if (!array) {
        return {kAXErrorIllegalArgument, std::nullopt};
    }
    AXArray slice;
    for (qint64 i = index; i < qint64(array->size()) && i - index < maxValues; ++i) {
        slice.push_back((*array)[std::size_t(i)]);
    }
    return {kAXErrorSuccess, std::move(slice)};
}

// What one element of a batch read answers: its attribute values and, when asked, its action names.
struct AXElementReadout {
    AXReply<AXArray> values;
    std::optional<AXReply<AXArray>> actionNames;
};

class AxBackend {
public:
    virtual ~AxBackend() = default;

    // Whether this process may read other applications' user interfaces.
    virtual bool isProcessTrusted() = 0;

    // The desktop's accessibility switch: while it is off, most applications do not publish their
    // user interface at all. None when the desktop's state cannot be read; on for a desktop without
    // such a switch.
    virtual std::optional<bool> isAccessibilityEnabled() { return true; }
    // Turns the switch on or off for the whole desktop (a setting of the user's desktop that stays
    // after this process ends); true when the desktop took the change.
    virtual bool setAccessibilityEnabled(bool enabled) {
        (void)enabled;
        return false;
    }

    virtual AXUIElement createApplication(qint64 processIdentifier) = 0;
    virtual AXUIElement createSystemWide() = 0;

    virtual AXReply<AXObject> copyAttributeValue(const AXUIElement& element, const QString& attribute) = 0;
    // One entry per name; an attribute that cannot be read is a boxed error at its position.
    virtual AXReply<AXArray> copyMultipleAttributeValues(const AXUIElement& element,
                                                         const QStringList& attributes) = 0;
    virtual AXReply<AXArray> copyAttributeValues(const AXUIElement& element, const QString& attribute,
                                                 qint64 index, qint64 maxValues) = 0;
    virtual AXReply<AXObject> copyParameterizedAttributeValue(const AXUIElement& element,
                                                              const QString& attribute,
                                                              const AXObject& parameter) = 0;
    virtual AXReply<qint64> getAttributeValueCount(const AXUIElement& element, const QString& attribute) = 0;
    virtual AXReply<AXArray> copyAttributeNames(const AXUIElement& element) = 0;
    virtual AXReply<AXArray> copyActionNames(const AXUIElement& element) = 0;
    virtual AXReply<AXArray> copyParameterizedAttributeNames(const AXUIElement& element) = 0;
    virtual AXError setAttributeValue(const AXUIElement& element, const QString& attribute,
                                      const AXObject& value) = 0;
    virtual AXError performAction(const AXUIElement& element, const QString& action) = 0;
    virtual AXReply<AXUIElement> copyElementAtPosition(const AXUIElement& element, float x, float y) = 0;
    virtual AXReply<qint64> getPid(const AXUIElement& element) = 0;
    // For each element in order, what copyMultipleAttributeValues with these attributes answers
    // and, with actionNames, what copyActionNames answers. A backend may send the requests of all
    // elements together; the answers are the ones single requests give. One after another by default.
    virtual std::vector<AXElementReadout> readElements(const std::vector<AXUIElement>& elements,
                                                       const QStringList& attributes, bool actionNames) {
        std::vector<AXElementReadout> readouts;
        readouts.reserve(elements.size());
        for (const AXUIElement& element : elements) {
            AXElementReadout readout{copyMultipleAttributeValues(element, attributes), std::nullopt};
            if (actionNames) {
                readout.actionNames = copyActionNames(element);
            }
            readouts.push_back(std::move(readout));
        }
        return readouts;
    }
    // Runs a series of requests about the element's application as one piece of work, where the
    // backend makes them cheapest; each request inside still answers on its own. Blocks until the
    // work is done. On the caller's thread by default.
    virtual void runSeries(const AXUIElement& element, const std::function<void()>& work) {
        (void)element;
        work();
    }
    // For each element in order, what copyAttributeValues with these arguments answers; a backend
    // may send the requests together. One after another by default.
    virtual std::vector<AXReply<AXArray>> copyAttributeValuesOfEach(const std::vector<AXUIElement>& elements,
                                                                    const QString& attribute, qint64 index,
                                                                    qint64 maxValues) {
        std::vector<AXReply<AXArray>> replies;
        replies.reserve(elements.size());
        for (const AXUIElement& element : elements) {
            replies.push_back(copyAttributeValues(element, attribute, index, maxValues));
        }
        return replies;
    }
    // How long requests on the element wait for the application; the backend's own bound by default.
    virtual AXError setMessagingTimeout(const AXUIElement& element, float seconds) {
        (void)element;
        (void)seconds;
        return kAXErrorSuccess;
    }
};
