/*
 * Drives the service that switches accessibility on, both inside single applications and for the
 * whole desktop, against a fake backend that records each write. The service takes no
 * collaborators of its own here: it reaches the fakes through the global context services, so
 * these must be set before a call and cleared afterwards. Single attempts, the retry loop, the
 * watch on the application in front and the desktop switch are tested apart from each other.
 */
#include "Context/AXEnablerService.h"

#include "Context/ContextServices.h"
#include "support/FakeAxBackend.h"
#include "support/FakeWorkspace.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

class AXEnablerServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        backend = std::make_shared<FakeAxBackend>();
        workspace = std::make_shared<FakeWorkspace>();
        setContextServices({workspace, backend, nullptr, nullptr});
        appElement = backend->addElement("app");
        // Ties process 300 to the element, so an application with that process identifier leads
        // the service to appElement.
        backend->applications[300] = appElement;
    }
    void TearDown() override { setContextServices({}); }

    std::shared_ptr<FakeAxBackend> backend;
    std::shared_ptr<FakeWorkspace> workspace;
    AXUIElement appElement;
    AXEnablerService service;
};

TEST_F(AXEnablerServiceTest, ExcludedApplicationsAreLeftAlone) {
    for (const char* identifier : {"org.mozilla.firefox", "com.spotify.client"}) {
        testing::internal::CaptureStdout();
        // An excluded application answers true without a write or a printed line, so a caller sees
        // nothing left to do.
        EXPECT_TRUE(
            service.tryEnable(RunningApplication{300, std::nullopt, QString(identifier), std::nullopt}));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }
    EXPECT_TRUE(backend->writes.empty());
}

TEST_F(AXEnablerServiceTest, WritesTheSwitchAndChecksTheApplicationAnswers) {
    testing::internal::CaptureStdout();
    // The element has no AXRole yet, so the check after the write fails. The write itself still
    // happens, which is why two writes are counted below.
    EXPECT_FALSE(service.tryEnable(RunningApplication{300, std::nullopt, std::nullopt, std::nullopt}));
    backend->set(appElement, "AXRole", QStringLiteral("AXApplication"));
    EXPECT_TRUE(service.tryEnable(
        RunningApplication{300, std::nullopt, QStringLiteral("org.example.App"), std::nullopt}));
    EXPECT_EQ(
        testing::internal::GetCapturedStdout(),
        "AXEnablerService: failed to enable AX on <nil>\nAXEnablerService: enabled AX on org.example.App\n");
    ASSERT_EQ(backend->writes.size(), 2u);
    EXPECT_EQ(backend->writes[0].first, "AXManualAccessibility");
    EXPECT_TRUE(std::get<bool>(backend->writes[0].second.value));
}

TEST_F(AXEnablerServiceTest, RetriesUntilTheLastAttempt) {
    int attempts = 0;
    // Ten attempts include one made before retry(), so an action that keeps failing runs 9 times
    // here.
    service.retry(10, 0.001, 1, [&] {
        ++attempts;
        return false;
    });
    TestEnvironment::waitUntil([&] { return attempts >= 9; }, 5s);
    // The condition never holds, so this waits the full 100 ms and gives a surplus tenth call time
    // to show up.
    TestEnvironment::waitUntil([] { return false; }, 100ms);
    EXPECT_EQ(attempts, 9) << "the first try is made by enable() itself";

    int untilSuccess = 0;
    service.retry(10, 0.001, 1, [&] { return ++untilSuccess == 3; });
    TestEnvironment::waitUntil([] { return false; }, 200ms);
    EXPECT_EQ(untilSuccess, 3);
}

TEST_F(AXEnablerServiceTest, AnApplicationThatBecomesActiveIsEnabled) {
    backend->set(appElement, "AXRole", QStringLiteral("AXApplication"));
    service.start();
    EXPECT_TRUE(backend->writes.empty()) << "nothing in front yet";
    workspace->frontmost =
        RunningApplication{300, std::nullopt, QStringLiteral("org.example.App"), std::nullopt};
    testing::internal::CaptureStdout();
    TestEnvironment::waitUntil([&] { return !backend->writes.empty(); }, 5s);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "AXEnablerService: enabled AX on org.example.App\n");
}

} // namespace

namespace {

TEST_F(AXEnablerServiceTest, TurnsTheDesktopSwitchOnOnlyWhenItIsOff) {
    struct Case {
        const char* label;
        std::optional<bool> before;
        bool writable;
        bool expectedAnswer;
        // Attempts are recorded even when the desktop refuses them: a refusal gives one write and
        // the answer false.
        std::vector<bool> expectedWrites;
    };
    const std::vector<Case> cases = {
        {"already on", true, true, true, {}},
        {"off", false, true, true, {true}},
        {"off and the desktop refuses", false, false, false, {true}},
        {"state unknown", std::nullopt, true, true, {true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        backend->accessibilityEnabled = c.before;
        backend->switchWritable = c.writable;
        backend->switchWrites.clear();
        EXPECT_EQ(AXEnablerService::isDesktopAccessibilityOn(), c.before);
        EXPECT_EQ(AXEnablerService::turnDesktopAccessibilityOn(), c.expectedAnswer);
        EXPECT_EQ(backend->switchWrites, c.expectedWrites);
    }
    setContextServices({});
    // The answer is an optional, so this expects no value at all; a known "off" is compared as an
    // optional holding false in the loop above.
    EXPECT_FALSE(AXEnablerService::isDesktopAccessibilityOn());
    EXPECT_FALSE(AXEnablerService::turnDesktopAccessibilityOn());
}

} // namespace
