#include "Platform/linux/AtspiAxBackend.h"

#include "Platform/linux/AtspiAttributes.h"
#include "Platform/linux/AtspiElement.h"
#include "Platform/linux/AtspiThread.h"
#include "Platform/linux/X11Windows.h"

namespace {

const AtspiElement* atspiElement(const AXUIElement& element) {
    return dynamic_cast<const AtspiElement*>(element.get());
}

} // namespace

AtspiAxBackend::AtspiAxBackend(std::chrono::milliseconds timeout) : timeout_(timeout) {}

bool AtspiAxBackend::isProcessTrusted() {
    return AtspiThread::shared().isConnected() && X11Windows::shared().hasExtension("XTEST");
}

AXUIElement AtspiAxBackend::createApplication(qint64 processIdentifier) {
    return std::make_shared<AtspiElement>(AtspiElement::Kind::application, processIdentifier, nullptr);
}

AXUIElement AtspiAxBackend::createSystemWide() {
    return std::make_shared<AtspiElement>(AtspiElement::Kind::systemWide, -1, nullptr);
}

namespace {

// Runs a read on the accessibility thread for at most the time-out; a late answer is dropped.
template <typename Reply, typename Read>
Reply runBounded(const AXUIElement& element, std::chrono::milliseconds timeout, Read read) {
    if (!atspiElement(element)) {
        return Reply{kAXErrorIllegalArgument, std::nullopt};
    }
    if (!AtspiThread::shared().isConnected()) {
        return Reply{kAXErrorAPIDisabled, std::nullopt};
    }
    auto reply =
        AtspiThread::shared().run<Reply>([element, read] { return read(*atspiElement(element)); }, timeout);
    return reply ? std::move(*reply) : Reply{kAXErrorCannotComplete, std::nullopt};
}

template <typename Write>
AXError runBoundedWrite(const AXUIElement& element, std::chrono::milliseconds timeout, Write write) {
    if (!atspiElement(element)) {
        return kAXErrorIllegalArgument;
    }
    if (!AtspiThread::shared().isConnected()) {
        return kAXErrorAPIDisabled;
    }
    const auto code = AtspiThread::shared().run<AXError>(
        [element, write] { return write(*atspiElement(element)); }, timeout);
    return code ? *code : kAXErrorCannotComplete;
}

} // namespace

AXReply<AXObject> AtspiAxBackend::copyAttributeValue(const AXUIElement& element, const QString& attribute) {
    return runBounded<AXReply<AXObject>>(element, timeout_, [attribute](const AtspiElement& e) {
        return AtspiAttributes::read(e, attribute);
    });
}

AXReply<AXArray> AtspiAxBackend::copyMultipleAttributeValues(const AXUIElement& element,
                                                             const QStringList& attributes) {
    return runBounded<AXReply<AXArray>>(
        element, timeout_, [attributes](const AtspiElement& e) -> AXReply<AXArray> {
            AXArray values;
            for (const QString& attribute : attributes) {
                auto reply = AtspiAttributes::read(e, attribute);
                if (reply.error == kAXErrorInvalidUIElement || reply.error == kAXErrorCannotComplete) {
                    // The element is gone or does not answer: the rest would fail the same way.
                    return {reply.error, std::nullopt};
                }
                values.push_back(reply.error == kAXErrorSuccess ? std::move(*reply.value)
                                                                : axBoxedError(reply.error));
            }
            return {kAXErrorSuccess, std::move(values)};
        });
}

AXReply<AXArray> AtspiAxBackend::copyAttributeValues(const AXUIElement& element, const QString& attribute,
                                                     qint64 index, qint64 maxValues) {
    return runBounded<AXReply<AXArray>>(element, timeout_, [=](const AtspiElement& e) {
        return AtspiAttributes::readSlice(e, attribute, index, maxValues);
    });
}

AXReply<AXObject> AtspiAxBackend::copyParameterizedAttributeValue(const AXUIElement& element,
                                                                  const QString& attribute,
                                                                  const AXObject& parameter) {
    return runBounded<AXReply<AXObject>>(element, timeout_, [attribute, parameter](const AtspiElement& e) {
        return AtspiAttributes::readParameterized(e, attribute, parameter);
    });
}

AXReply<qint64> AtspiAxBackend::getAttributeValueCount(const AXUIElement& element, const QString& attribute) {
    return runBounded<AXReply<qint64>>(element, timeout_, [attribute](const AtspiElement& e) {
        return AtspiAttributes::count(e, attribute);
    });
}

AXReply<AXArray> AtspiAxBackend::copyAttributeNames(const AXUIElement& element) {
    return runBounded<AXReply<AXArray>>(element, timeout_, &AtspiAttributes::attributeNames);
}

AXReply<AXArray> AtspiAxBackend::copyActionNames(const AXUIElement& element) {
    return runBounded<AXReply<AXArray>>(element, timeout_, &AtspiAttributes::actionNames);
}

AXReply<AXArray> AtspiAxBackend::copyParameterizedAttributeNames(const AXUIElement& element) {
    return runBounded<AXReply<AXArray>>(element, timeout_, &AtspiAttributes::parameterizedAttributeNames);
}

AXError AtspiAxBackend::setAttributeValue(const AXUIElement& element, const QString& attribute,
                                          const AXObject& value) {
    return runBoundedWrite(element, timeout_, [attribute, value](const AtspiElement& e) {
        return AtspiAttributes::write(e, attribute, value);
    });
}

AXError AtspiAxBackend::performAction(const AXUIElement& element, const QString& action) {
    return runBoundedWrite(element, timeout_,
                           [action](const AtspiElement& e) { return AtspiAttributes::perform(e, action); });
}

AXReply<AXUIElement> AtspiAxBackend::copyElementAtPosition(const AXUIElement& element, float x, float y) {
    return runBounded<AXReply<AXUIElement>>(
        element, timeout_, [x, y](const AtspiElement& e) { return AtspiAttributes::elementAt(e, x, y); });
}

AXReply<qint64> AtspiAxBackend::getPid(const AXUIElement& element) {
    return runBounded<AXReply<qint64>>(element, timeout_, &AtspiAttributes::pid);
}
