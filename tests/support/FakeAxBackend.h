/*
 * Answers accessibility requests from memory. A test adds elements, fills in their attributes and
 * hands out the handles; a request is then typically logged first, checked against the element's
 * overall error, and answered from its entry. Handles are matched by object address, not by name.
 * Since logging comes before the check, the logs also hold requests that failed. Some requests are
 * built on copyAttributeValue and so leave a trace in its log as well, which matters when a test
 * counts calls.
 */
#pragma once

// Accessibility double: a table of elements, each with the attributes, names and answers it was
// given. It records every request so that tests can check how many were made and with what.
// An attribute an element was not given answers kAXErrorAttributeUnsupported; an element the
// double does not know answers kAXErrorInvalidUIElement.

#include "Platform/AxBackend.h"

#include <QMap>
#include <map>
#include <utility>
#include <variant>
#include <vector>

// The name is only a label: two elements with the same name are still different elements, because
// the table is keyed by address.
class FakeAxElement final : public AXUIElementObject {
public:
    explicit FakeAxElement(QString name) : name(std::move(name)) {}
    const QString name;
};

class FakeAxBackend final : public AxBackend {
public:
    struct Element {
        // An attribute holds either a value or the error that reading it gives; an absent one
        // reads as unsupported.
        std::map<QString, std::variant<AXObject, AXError>> attributes;
        // The three name lists are set separately from the attributes, so adding an attribute does
        // not make its name appear here. Unless set, each list is a successful, empty reply.
        AXReply<AXArray> attributeNames{kAXErrorSuccess, AXArray()};
        AXReply<AXArray> actionNames{kAXErrorSuccess, AXArray()};
        AXReply<AXArray> parameterizedAttributeNames{kAXErrorSuccess, AXArray()};
        // Keyed by attribute alone: the parameter passed is recorded but does not influence the
        // answer.
        std::map<QString, AXReply<AXObject>> parameterizedAnswers;
        AXError requestError = kAXErrorSuccess; // when set, every request on the element fails
        AXUIElement elementAtPosition;
        qint64 pid = -1;
    };

    AXUIElement addElement(const QString& name) {
        auto element = std::make_shared<FakeAxElement>(name);
        // Map entries do not move when others are added, so a reference obtained from element()
        // stays valid while the test goes on adding.
        elements_[element.get()] = Element{};
        // Keeps the object alive as long as the backend, so its address cannot be reused by
        // another element and mistaken for this one.
        keepAlive_.push_back(element);
        return element;
    }
    // Throws std::out_of_range for a handle that did not come from addElement. Requests avoid this
    // by asking requestError first; set and setError do not, so they need a known handle.
    Element& element(const AXUIElement& handle) { return elements_.at(handle.get()); }
    void set(const AXUIElement& handle, const QString& attribute, AXObject value) {
        element(handle).attributes[attribute] = std::move(value);
    }
    void setError(const AXUIElement& handle, const QString& attribute, AXError error) {
        // Replaces any value held before, just as set replaces an error. Use an error other than
        // kAXErrorSuccess, because a success reply is expected to carry a value.
        element(handle).attributes[attribute] = error;
    }
    static AXArray texts(const QStringList& names) {
        AXArray array;
        for (const QString& name : names) {
            array.emplace_back(name);
        }
        return array;
    }

    bool isProcessTrusted() override { return trusted; }
    std::optional<bool> isAccessibilityEnabled() override { return accessibilityEnabled; }
    bool setAccessibilityEnabled(bool enabled) override {
        // Noted even when the write is then refused, so a test can see the attempt while
        // accessibilityEnabled keeps its old value.
        switchWrites.push_back(enabled);
        if (!switchWritable) {
            return false;
        }
        accessibilityEnabled = enabled;
        return true;
    }
    AXUIElement createApplication(qint64 processIdentifier) override {
        const auto found = applications.find(processIdentifier);
        // An unregistered process gets a fresh element that is not in the table, rather than a
        // null handle, so reading its attributes answers kAXErrorInvalidUIElement, as for an
        // application that has quit.
        return found != applications.end() ? found->second
                                           : std::make_shared<FakeAxElement>(QStringLiteral("gone"));
    }
    AXUIElement createSystemWide() override { return systemWide; }

    AXReply<AXObject> copyAttributeValue(const AXUIElement& handle, const QString& attribute) override {
        singleRequests.append(attribute);
        // kAXErrorSuccess is zero, so the branch is taken for real errors only.
        if (const AXError error = requestError(handle)) {
            return {error, std::nullopt};
        }
        return read(handle, attribute);
    }
    AXReply<AXArray> copyMultipleAttributeValues(const AXUIElement& handle,
                                                 const QStringList& attributes) override {
        multipleRequests.push_back(attributes);
        if (const AXError error = requestError(handle)) {
            return {error, std::nullopt};
        }
        AXArray values;
        for (const QString& attribute : attributes) {
            // Calls read directly, so a batched request leaves no entries in singleRequests.
            auto reply = read(handle, attribute);
            // A failing attribute does not fail the batch: its error is boxed into its own slot,
            // so that values stay in step with the names asked for. Asking for one attribute that
            // is set and one that is not gives success with two entries, the value and a boxed
            // kAXErrorAttributeUnsupported.
            values.push_back(reply.error == kAXErrorSuccess ? std::move(*reply.value)
                                                            : axBoxedError(reply.error));
        }
        return {kAXErrorSuccess, std::move(values)};
    }
    AXReply<AXArray> copyAttributeValues(const AXUIElement& handle, const QString& attribute, qint64 index,
                                         qint64 maxValues) override {
        sliceRequests.push_back({attribute, index, maxValues});
        // The whole array is fetched first and then cut down, so one slice shows up in both
        // sliceRequests and singleRequests.
        return arraySlice(copyAttributeValue(handle, attribute), index, maxValues);
    }
    AXReply<AXObject> copyParameterizedAttributeValue(const AXUIElement& handle, const QString& attribute,
                                                      const AXObject& parameter) override {
        parameters.push_back(parameter);
        if (const AXError error = requestError(handle)) {
            return {error, std::nullopt};
        }
        const auto& answers = element(handle).parameterizedAnswers;
        const auto found = answers.find(attribute);
        return found != answers.end()
                   ? found->second
                   : AXReply<AXObject>{kAXErrorParameterizedAttributeUnsupported, std::nullopt};
    }
    AXReply<qint64> getAttributeValueCount(const AXUIElement& handle, const QString& attribute) override {
        // Counting also adds an entry to singleRequests, as it reads the full value.
        auto reply = copyAttributeValue(handle, attribute);
        if (reply.error != kAXErrorSuccess) {
            return {reply.error, std::nullopt};
        }
        // Only arrays can be counted: an empty one gives 0, while a string or other single value
        // gives kAXErrorIllegalArgument.
        const AXArray* array = std::get_if<AXArray>(&reply.value->value);
        return array ? AXReply<qint64>{kAXErrorSuccess, qint64(array->size())}
                     : AXReply<qint64>{kAXErrorIllegalArgument, std::nullopt};
    }
    AXReply<AXArray> copyAttributeNames(const AXUIElement& handle) override {
        return names(handle, &Element::attributeNames);
    }
    AXReply<AXArray> copyActionNames(const AXUIElement& handle) override {
        // Of the three name requests this is the only one counted.
        ++actionNameRequests;
        return names(handle, &Element::actionNames);
    }
    AXReply<AXArray> copyParameterizedAttributeNames(const AXUIElement& handle) override {
        return names(handle, &Element::parameterizedAttributeNames);
    }
    AXError setAttributeValue(const AXUIElement& handle, const QString& attribute,
                              const AXObject& value) override {
        writes.emplace_back(attribute, value);
        if (const AXError error = requestError(handle)) {
            return error;
        }
        // Later reads return the written value. The attribute need not have existed, and an error
        // set for it is overwritten.
        element(handle).attributes[attribute] = value;
        return kAXErrorSuccess;
    }
    AXError performAction(const AXUIElement& handle, const QString& action) override {
        performedActions.append(action);
        // The action is not compared with the element's actionNames and changes nothing in the
        // table; a test checks performedActions for the effect.
        return requestError(handle);
    }
    AXReply<AXUIElement> copyElementAtPosition(const AXUIElement& handle, float x, float y) override {
        hitTests.emplace_back(x, y);
        if (const AXError error = requestError(handle)) {
            return {error, std::nullopt};
        }
        // The answer depends on the element asked, not on the point: all coordinates give the same
        // hit, or kAXErrorNoValue if none was set.
        const AXUIElement& hit = element(handle).elementAtPosition;
        return hit ? AXReply<AXUIElement>{kAXErrorSuccess, hit}
                   : AXReply<AXUIElement>{kAXErrorNoValue, std::nullopt};
    }
    AXReply<qint64> getPid(const AXUIElement& handle) override {
        if (const AXError error = requestError(handle)) {
            return {error, std::nullopt};
        }
        // An element whose pid was never set answers successfully with -1.
        return {kAXErrorSuccess, element(handle).pid};
    }

    // Recorded, then answered element by element through the single requests.
    std::vector<AXElementReadout> readElements(const std::vector<AXUIElement>& handles,
                                               const QStringList& attributes, bool actionNames) override {
        batchReads.push_back({handles, attributes, actionNames});
        return AxBackend::readElements(handles, attributes, actionNames);
    }

    std::vector<AXReply<AXArray>> copyAttributeValuesOfEach(const std::vector<AXUIElement>& handles,
                                                            const QString& attribute, qint64 index,
                                                            qint64 maxValues) override {
        // Only the handles and the attribute are noted here; index and maxValues are just passed
        // on.
        batchSlices.push_back({handles, attribute});
        return AxBackend::copyAttributeValuesOfEach(handles, attribute, index, maxValues);
    }

    AXError setMessagingTimeout(const AXUIElement& handle, float seconds) override {
        // Accepted for unknown handles too, and has no influence on later answers.
        messagingTimeouts.emplace_back(handle, seconds);
        return kAXErrorSuccess;
    }

    bool trusted = true;
    std::optional<bool> accessibilityEnabled = true;
    bool switchWritable = true;
    std::vector<bool> switchWrites;
    // Filled by the test: addElement does not register an element as an application.
    std::map<qint64, AXUIElement> applications;
    // Null until the test assigns it, and a null handle is treated like any other unknown element.
    AXUIElement systemWide;

    QStringList singleRequests;
    std::vector<QStringList> multipleRequests;
    struct Slice {
        QString attribute;
        qint64 index;
        qint64 maxValues;
    };
    std::vector<Slice> sliceRequests;
    // Holds the parameters alone, in the order of the requests, without the attribute they were
    // meant for.
    std::vector<AXObject> parameters;
    std::vector<std::pair<QString, AXObject>> writes;
    QStringList performedActions;
    std::vector<std::pair<float, float>> hitTests;
    int actionNameRequests = 0;
    struct BatchRead {
        std::vector<AXUIElement> elements;
        QStringList attributes;
        bool actionNames;
    };
    std::vector<BatchRead> batchReads;
    struct BatchSlice {
        std::vector<AXUIElement> elements;
        QString attribute;
    };
    std::vector<BatchSlice> batchSlices;
    std::vector<std::pair<AXUIElement, float>> messagingTimeouts;

private:
    // Each lookup through element() in a request comes after this check, which turns an unknown
    // handle into an error reply instead of an exception.
    AXError requestError(const AXUIElement& handle) const {
        const auto found = elements_.find(handle.get());
        return found == elements_.end() ? kAXErrorInvalidUIElement : found->second.requestError;
    }
    // Expects a handle that has passed requestError, and leaves logging to the caller.
    AXReply<AXObject> read(const AXUIElement& handle, const QString& attribute) {
        const auto& attributes = element(handle).attributes;
        const auto found = attributes.find(attribute);
        if (found == attributes.end()) {
            return {kAXErrorAttributeUnsupported, std::nullopt};
        }
        if (const AXError* error = std::get_if<AXError>(&found->second)) {
            return {*error, std::nullopt};
        }
        return {kAXErrorSuccess, std::get<AXObject>(found->second)};
    }
    // The member pointer picks which of the three lists to return, so they share one check:
    // &Element::actionNames, for example, returns the list of actions.
    AXReply<AXArray> names(const AXUIElement& handle, AXReply<AXArray> Element::*field) {
        if (const AXError error = requestError(handle)) {
            return {error, std::nullopt};
        }
        return element(handle).*field;
    }

    // The keys do not own the elements; keepAlive_ does.
    std::map<const AXUIElementObject*, Element> elements_;
    std::vector<AXUIElement> keepAlive_;
};
