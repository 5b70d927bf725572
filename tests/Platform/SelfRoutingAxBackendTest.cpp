/*
 * Checks that accessibility requests about this process reach the in-process backend and those
 * about another process the desktop one, using two fakes that record what they are asked.
 */
#include "Platform/SelfRoutingAxBackend.h"

#include "support/FakeAxBackend.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// Goes by the fake's name; a null element or one of another type fails the cast and counts as
// foreign.
bool isSelfElement(const AXUIElement& element) {
    const auto* fake = dynamic_cast<const FakeAxElement*>(element.get());
    return fake && fake->name.startsWith("self");
}

TEST(SelfRoutingAxBackendTest, OurOwnElementsGoToTheInProcessBackend) {
    auto desktop = std::make_shared<FakeAxBackend>();
    auto self = std::make_shared<FakeAxBackend>();
    auto selfApp = self->addElement("self app");
    self->applications[QCoreApplication::applicationPid()] = selfApp;
    auto otherApp = desktop->addElement("other app");
    desktop->applications[77] = otherApp;
    self->set(selfApp, "AXRole", QStringLiteral("AXApplication"));
    desktop->set(otherApp, "AXRole", QStringLiteral("AXApplication"));

    // Creating an application has only a pid to go by; for the attribute calls after it, the
    // predicate judges the element.
    SelfRoutingAxBackend routing(desktop, self, &isSelfElement);
    EXPECT_EQ(routing.createApplication(QCoreApplication::applicationPid()), selfApp);
    EXPECT_EQ(routing.createApplication(77), otherApp);
    routing.copyAttributeValue(selfApp, "AXRole");
    routing.copyAttributeValue(otherApp, "AXRole");
    routing.copyMultipleAttributeValues(otherApp, {"AXRole"});
    // Exactly one entry per side: a request sent to both backends would lengthen the other list.
    EXPECT_EQ(self->singleRequests, QStringList{"AXRole"});
    EXPECT_EQ(desktop->singleRequests, QStringList{"AXRole"});
    EXPECT_EQ(desktop->multipleRequests.size(), 1u);
    EXPECT_TRUE(self->multipleRequests.empty());
}

} // namespace
