#include "Platform/SelfRoutingAxBackend.h"

#include <QCoreApplication>

SelfRoutingAxBackend::SelfRoutingAxBackend(std::shared_ptr<AxBackend> desktop,
                                           std::shared_ptr<AxBackend> self,
                                           bool (*ownedBySelf)(const AXUIElement&))
    : desktop_(std::move(desktop)), self_(std::move(self)), ownedBySelf_(ownedBySelf) {}

AXUIElement SelfRoutingAxBackend::createApplication(qint64 processIdentifier) {
    return processIdentifier == QCoreApplication::applicationPid()
               ? self_->createApplication(processIdentifier)
               : desktop_->createApplication(processIdentifier);
}

std::vector<AXElementReadout> SelfRoutingAxBackend::readElements(const std::vector<AXUIElement>& elements,
                                                                 const QStringList& attributes,
                                                                 bool actionNames) {
    if (elements.empty()) {
        return {};
    }
    AxBackend& first = route(elements.front());
    for (const AXUIElement& element : elements) {
        if (&route(element) != &first) {
            return AxBackend::readElements(elements, attributes, actionNames);
        }
    }
    return first.readElements(elements, attributes, actionNames);
}
