/*
 * Holds the routing that takes more than a single forwarding call. An application element is
 * created by the backend its process id points to, and a request for a list of elements is handed
 * over whole when one backend serves the entire list. If commonRoute finds no such backend, the
 * base class's version runs on this object instead.
 */
#include "Platform/SelfRoutingAxBackend.h"

#include <QCoreApplication>

SelfRoutingAxBackend::SelfRoutingAxBackend(std::shared_ptr<AxBackend> desktop,
                                           std::shared_ptr<AxBackend> self,
                                           bool (*ownedBySelf)(const AXUIElement&))
    : desktop_(std::move(desktop)), self_(std::move(self)), ownedBySelf_(ownedBySelf) {}

AXUIElement SelfRoutingAxBackend::createApplication(qint64 processIdentifier) {
    // There is no element yet for route to test, so the process id decides.
    return processIdentifier == QCoreApplication::applicationPid()
               ? self_->createApplication(processIdentifier)
               : desktop_->createApplication(processIdentifier);
}

AxBackend* SelfRoutingAxBackend::commonRoute(const std::vector<AXUIElement>& elements) {
    // Stays null for an empty list, which then takes the base class path just like a mixed one.
    // For own, own, desktop the third element differs from the first two and ends the search with
    // null.
    AxBackend* common = nullptr;
    for (const AXUIElement& element : elements) {
        AxBackend* backend = &route(element);
        if (common && backend != common) {
            return nullptr;
        }
        common = backend;
    }
    return common;
}

std::vector<AXElementReadout> SelfRoutingAxBackend::readElements(const std::vector<AXUIElement>& elements,
                                                                 const QStringList& attributes,
                                                                 bool actionNames) {
    AxBackend* common = commonRoute(elements);
    // The base version must be called by its qualified name: a plain readElements would enter this
    // override again without end.
    return common ? common->readElements(elements, attributes, actionNames)
                  : AxBackend::readElements(elements, attributes, actionNames);
}

std::vector<AXReply<AXArray>>
SelfRoutingAxBackend::copyAttributeValuesOfEach(const std::vector<AXUIElement>& elements,
                                                const QString& attribute, qint64 index, qint64 maxValues) {
    AxBackend* common = commonRoute(elements);
    return common ? common->copyAttributeValuesOfEach(elements, attribute, index, maxValues)
                  : AxBackend::copyAttributeValuesOfEach(elements, attribute, index, maxValues);
}
