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
