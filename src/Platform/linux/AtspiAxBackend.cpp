#include "Platform/linux/AtspiAxBackend.h"

#include "Platform/linux/AtspiAttributes.h"
#include "Platform/linux/AtspiElement.h"
#include "Platform/linux/AtspiStatusSwitch.h"
#include "Platform/linux/AtspiThread.h"
#include "Platform/linux/X11Windows.h"

#include <algorithm>
#include <future>

namespace {

const AtspiElement* atspiElement(const AXUIElement& element) {
    return dynamic_cast<const AtspiElement*>(element.get());
}

} // namespace

AtspiAxBackend::AtspiAxBackend(std::chrono::milliseconds timeout) : timeout_(timeout) {}

bool AtspiAxBackend::isProcessTrusted() {
    return isAccessibilityEnabled() == true && AtspiThread::shared().isConnected() &&
           X11Windows::shared().hasExtension("XTEST");
}

std::optional<bool> AtspiAxBackend::isAccessibilityEnabled() {
    return AtspiStatusSwitch::isEnabled();
}

bool AtspiAxBackend::setAccessibilityEnabled(bool enabled) {
    return AtspiStatusSwitch::setEnabled(enabled);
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
    return runBounded<AXReply<AXArray>>(element, timeout_, [attributes](const AtspiElement& e) {
        return AtspiAttributes::readMany(e, attributes);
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

std::vector<AXElementReadout> AtspiAxBackend::readElements(const std::vector<AXUIElement>& elements,
                                                           const QStringList& attributes, bool actionNames) {
    const auto everyElement = [&](AXError error) {
        AXElementReadout readout{{error, std::nullopt}, std::nullopt};
        if (actionNames) {
            readout.actionNames = AXReply<AXArray>{error, std::nullopt};
        }
        return std::vector<AXElementReadout>(elements.size(), readout);
    };
    if (!std::all_of(elements.begin(), elements.end(),
                     [](const AXUIElement& e) { return atspiElement(e); })) {
        return AxBackend::readElements(elements, attributes, actionNames);
    }
    if (!AtspiThread::shared().isConnected()) {
        return everyElement(kAXErrorAPIDisabled);
    }
    auto readouts = AtspiThread::shared().run<std::vector<AXElementReadout>>(
        [elements, attributes, actionNames] {
            std::vector<const AtspiElement*> atspiElements;
            atspiElements.reserve(elements.size());
            for (const AXUIElement& element : elements) {
                atspiElements.push_back(atspiElement(element));
            }
            return AtspiAttributes::readElements(atspiElements, attributes, actionNames);
        },
        3 * timeout_);
    return readouts ? std::move(*readouts) : everyElement(kAXErrorCannotComplete);
}

std::vector<AXReply<AXArray>>
AtspiAxBackend::copyAttributeValuesOfEach(const std::vector<AXUIElement>& elements, const QString& attribute,
                                          qint64 index, qint64 maxValues) {
    if (!std::all_of(elements.begin(), elements.end(),
                     [](const AXUIElement& e) { return atspiElement(e); })) {
        return AxBackend::copyAttributeValuesOfEach(elements, attribute, index, maxValues);
    }
    if (!AtspiThread::shared().isConnected()) {
        return std::vector<AXReply<AXArray>>(elements.size(),
                                             AXReply<AXArray>{kAXErrorAPIDisabled, std::nullopt});
    }
    auto replies = AtspiThread::shared().run<std::vector<AXReply<AXArray>>>(
        [elements, attribute, index, maxValues] {
            std::vector<const AtspiElement*> atspiElements;
            atspiElements.reserve(elements.size());
            for (const AXUIElement& element : elements) {
                atspiElements.push_back(atspiElement(element));
            }
            return AtspiAttributes::readSlices(atspiElements, attribute, index, maxValues);
        },
        timeout_);
    return replies ? std::move(*replies)
                   : std::vector<AXReply<AXArray>>(elements.size(),
                                                   AXReply<AXArray>{kAXErrorCannotComplete, std::nullopt});
}

void AtspiAxBackend::runSeries(const AXUIElement& /*element*/, const std::function<void()>& work) {
    AtspiThread& thread = AtspiThread::shared();
    if (thread.isCurrent() || !thread.isConnected()) {
        work();
        return;
    }
    // Waits for the end, however long: the work refers to the caller's state.
    auto finished = std::make_shared<std::promise<void>>();
    std::future<void> done = finished->get_future();
    thread.post([&work, finished] {
        work();
        finished->set_value();
    });
    done.wait();
}
