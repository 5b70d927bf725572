/*
 * Answers no accessibility request itself but passes each on to one of two backends held for its
 * lifetime. For a call that names one element, route asks ownedBySelf_ about that element and
 * picks the backend. Calls without an element go to the desktop backend, except createApplication,
 * which compares process ids, and lists of elements go through commonRoute first. Both backends
 * and the function pointer must be non-null, since they are used without a check.
 */
#pragma once

// Sends the requests about this process's own user interface to one backend (Qt's in-process
// accessibility) and every other request to the desktop's backend: the application element of
// our own process and every element that came from it go to `self`.

#include "Platform/AxBackend.h"

#include <memory>

class SelfRoutingAxBackend final : public AxBackend {
public:
    SelfRoutingAxBackend(std::shared_ptr<AxBackend> desktop, std::shared_ptr<AxBackend> self,
                         bool (*ownedBySelf)(const AXUIElement&));

    // The in-process backend answers true unconditionally, so only the desktop's answer can tell
    // whether other programs may be read.
    bool isProcessTrusted() override { return desktop_->isProcessTrusted(); }
    std::optional<bool> isAccessibilityEnabled() override { return desktop_->isAccessibilityEnabled(); }
    bool setAccessibilityEnabled(bool enabled) override { return desktop_->setAccessibilityEnabled(enabled); }
    AXUIElement createApplication(qint64 processIdentifier) override;
    AXUIElement createSystemWide() override { return desktop_->createSystemWide(); }

    AXReply<AXObject> copyAttributeValue(const AXUIElement& element, const QString& attribute) override {
        return route(element).copyAttributeValue(element, attribute);
    }
    AXReply<AXArray> copyMultipleAttributeValues(const AXUIElement& element,
                                                 const QStringList& attributes) override {
        return route(element).copyMultipleAttributeValues(element, attributes);
    }
    AXReply<AXArray> copyAttributeValues(const AXUIElement& element, const QString& attribute, qint64 index,
                                         qint64 maxValues) override {
        return route(element).copyAttributeValues(element, attribute, index, maxValues);
    }
    // Only the element picks the backend; an element carried inside the parameter plays no part in
    // the choice.
    AXReply<AXObject> copyParameterizedAttributeValue(const AXUIElement& element, const QString& attribute,
                                                      const AXObject& parameter) override {
        return route(element).copyParameterizedAttributeValue(element, attribute, parameter);
    }
    AXReply<qint64> getAttributeValueCount(const AXUIElement& element, const QString& attribute) override {
        return route(element).getAttributeValueCount(element, attribute);
    }
    AXReply<AXArray> copyAttributeNames(const AXUIElement& element) override {
        return route(element).copyAttributeNames(element);
    }
    AXReply<AXArray> copyActionNames(const AXUIElement& element) override {
        return route(element).copyActionNames(element);
    }
    AXReply<AXArray> copyParameterizedAttributeNames(const AXUIElement& element) override {
        return route(element).copyParameterizedAttributeNames(element);
    }
    AXError setAttributeValue(const AXUIElement& element, const QString& attribute,
                              const AXObject& value) override {
        return route(element).setAttributeValue(element, attribute, value);
    }
    AXError performAction(const AXUIElement& element, const QString& action) override {
        return route(element).performAction(element, action);
    }
    // The starting element decides, not the point: a search that starts from a desktop element
    // goes to the desktop backend even where x and y lie over one of our own windows.
    AXReply<AXUIElement> copyElementAtPosition(const AXUIElement& element, float x, float y) override {
        return route(element).copyElementAtPosition(element, x, y);
    }
    AXReply<qint64> getPid(const AXUIElement& element) override { return route(element).getPid(element); }
    // To one backend when all elements go there, else one element after another.
    std::vector<AXElementReadout> readElements(const std::vector<AXUIElement>& elements,
                                               const QStringList& attributes, bool actionNames) override;
    // The element picks whose runSeries wraps the work. Requests the work makes through this
    // object are still routed one by one, each by its own element.
    void runSeries(const AXUIElement& element, const std::function<void()>& work) override {
        route(element).runSeries(element, work);
    }
    std::vector<AXReply<AXArray>> copyAttributeValuesOfEach(const std::vector<AXUIElement>& elements,
                                                            const QString& attribute, qint64 index,
                                                            qint64 maxValues) override;
    // Reaches only the backend that serves this element; the other backend is not told.
    AXError setMessagingTimeout(const AXUIElement& element, float seconds) override {
        return route(element).setMessagingTimeout(element, seconds);
    }

private:
    // The backend all the elements go to; none when they go to both.
    AxBackend* commonRoute(const std::vector<AXUIElement>& elements);
    // Asked anew on each call and never cached, so ownedBySelf_ has to give the same answer for an
    // element every time, or its requests would be split between the backends.
    AxBackend& route(const AXUIElement& element) { return ownedBySelf_(element) ? *self_ : *desktop_; }

    // Shared ownership keeps both backends alive as long as this object, so the plain pointer from
    // commonRoute and the reference from route stay valid while a call uses them.
    std::shared_ptr<AxBackend> desktop_;
    std::shared_ptr<AxBackend> self_;
    bool (*ownedBySelf_)(const AXUIElement&);
};
