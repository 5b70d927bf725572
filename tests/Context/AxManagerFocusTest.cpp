/*
 * Checks how the manager finds the focused element, describes it and reads its selected text. The
 * path runs from the frontmost application in the workspace to that application's element in the
 * backend, then to its AXFocusedUIElement, and a break at any step ends in an empty answer. Some
 * breaks also print a message or an error code, which the tests capture from standard output.
 * Every test starts from one complete, readable focused field and then removes or replaces a
 * single part of the chain.
 */
#include "Context/AxManager.h"
#include "Context/ContextServices.h"
#include "Context/UIElement.h"
#include "support/FakeAxBackend.h"
#include "support/FakeWorkspace.h"
#include "support/LogCapture.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

class AxManagerFocusTest : public ::testing::Test {
protected:
    void SetUp() override {
        workspace = std::make_shared<FakeWorkspace>();
        backend = std::make_shared<FakeAxBackend>();
        setContextServices({workspace, backend, nullptr, nullptr});
        workspace->frontmost = RunningApplication{77, QStringLiteral("Editor"), std::nullopt, std::nullopt};
        application = backend->addElement(QStringLiteral("application"));
        backend->applications[77] = application;
        backend->systemWide = backend->addElement(QStringLiteral("system-wide"));
        focused = backend->addElement(QStringLiteral("focused"));
        // The focused element must report the process of the application in front, otherwise it is
        // not accepted as that application's own.
        backend->element(focused).pid = 77;
        backend->set(application, QStringLiteral("AXFocusedUIElement"), focused);
        // The desktop-wide focus agrees with the application here; a later test makes the two
        // differ.
        backend->set(backend->systemWide, QStringLiteral("AXFocusedUIElement"), focused);
        backend->set(focused, QStringLiteral("AXRole"), QStringLiteral("AXTextArea"));
        // Position and size are part of what makes the element readable: without AXSize no focused
        // element is returned at all.
        backend->set(focused, QStringLiteral("AXPosition"), AXValueBox{AXValueType::cgPoint, QPointF(0, 0)});
        backend->set(focused, QStringLiteral("AXSize"), AXValueBox{AXValueType::cgSize, QSizeF(300, 100)});
        backend->set(focused, QStringLiteral("AXTitle"), QStringLiteral("Notes"));
        backend->set(focused, QStringLiteral("AXValue"), QStringLiteral("Dear Ada, hello"));
    }
    void TearDown() override { setContextServices({}); }

    std::shared_ptr<FakeWorkspace> workspace;
    std::shared_ptr<FakeAxBackend> backend;
    AXUIElement application;
    AXUIElement focused;
    AxManager manager;
};

// A selection that is text wins, even when it is empty. If it is missing or of another type, the
// whole value stands in, and if that is not text either, as with the 0.5 of a slider, there is no
// answer.
TEST_F(AxManagerFocusTest, SelectedTextPrefersTheSelection) {
    struct Case {
        const char* label;
        std::optional<AXObject> selectedText;
        std::optional<AXObject> value;
        std::optional<QString> expected;
    };
    const std::vector<Case> cases = {
        {"a selection", QStringLiteral("Ada"), QStringLiteral("Dear Ada, hello"), QStringLiteral("Ada")},
        {"nothing selected answers the empty text", QString(), QStringLiteral("Dear Ada, hello"), QString()},
        {"no selected text: the whole value", std::nullopt, QStringLiteral("Dear Ada, hello"),
         QStringLiteral("Dear Ada, hello")},
        {"selected text of another type: the value", AXNumber{3}, QStringLiteral("Dear Ada, hello"),
         QStringLiteral("Dear Ada, hello")},
        {"a slider", std::nullopt, AXNumber{0.5}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Both attributes are removed first, because a row with an empty optional sets nothing and
        // would otherwise inherit the previous row's value.
        backend->element(focused).attributes.erase(QStringLiteral("AXSelectedText"));
        backend->element(focused).attributes.erase(QStringLiteral("AXValue"));
        if (c.selectedText) {
            backend->set(focused, QStringLiteral("AXSelectedText"), *c.selectedText);
        }
        if (c.value) {
            backend->set(focused, QStringLiteral("AXValue"), *c.value);
        }
        EXPECT_EQ(manager.getSelectedText(), c.expected);
    }
}

TEST_F(AxManagerFocusTest, SelectedTextFailuresPrintWhy) {
    backend->element(application).attributes.erase(QStringLiteral("AXFocusedUIElement"));
    CaptureStdout();
    EXPECT_FALSE(manager.getSelectedText());
    EXPECT_EQ(GetCapturedStdout(), "Unable to get the focused element.\n");

    // The focused element is still missing at this point, yet only the message about the
    // application is printed, so the application in front is looked up first.
    workspace->frontmost.reset();
    CaptureStdout();
    EXPECT_FALSE(manager.getSelectedText());
    EXPECT_EQ(GetCapturedStdout(), "Unable to get the frontmost application.\n");
}

TEST_F(AxManagerFocusTest, WithoutAnAccessibleSelectionTheApplicationsDesktopSelectionStandsIn) {
    // The application element answers the selection of the desktop only when one of the
    // application's windows owns it.
    backend->set(application, QStringLiteral("AXSelectedText"), QStringLiteral("Grace Hopper"));
    // With neither selection nor value on the focused field, the read moves on to AXSelectedText
    // of the application element.
    backend->element(focused).attributes.erase(QStringLiteral("AXValue"));
    EXPECT_EQ(manager.getSelectedText(), QStringLiteral("Grace Hopper")) << "no selection and no value";

    // An empty selection is an answer, so the application's text must not replace it. Comparing
    // with QString() also fails for an empty optional, which keeps the two cases apart.
    backend->set(focused, QStringLiteral("AXSelectedText"), QString());
    EXPECT_EQ(manager.getSelectedText(), QString()) << "a field with nothing selected keeps its answer";

    // The missing focused element is still reported, but the application's own selection is
    // returned all the same.
    backend->element(application).attributes.erase(QStringLiteral("AXFocusedUIElement"));
    CaptureStdout();
    EXPECT_EQ(manager.getSelectedText(), QStringLiteral("Grace Hopper")) << "no focused element";
    EXPECT_EQ(GetCapturedStdout(), "Unable to get the focused element.\n");
}

TEST_F(AxManagerFocusTest, AFailedReadTellsWhenTheDesktopsAccessibilityIsOff) {
    backend->element(application).attributes.erase(QStringLiteral("AXFocusedUIElement"));
    // The desktop-wide focus fails too, so neither route can supply an element.
    backend->setError(backend->systemWide, QStringLiteral("AXFocusedUIElement"), kAXErrorNoValue);
    const QString off = QStringLiteral(
        "Accessibility is turned off on this desktop: other applications do not show their contents");
    for (const std::optional<bool> enabled :
         {std::optional<bool>(true), std::optional<bool>(), std::optional<bool>(false)}) {
        backend->accessibilityEnabled = enabled;
        // A fresh capture for each state keeps the lines of one round out of the count of the
        // next.
        LogCapture log;
        CaptureStdout();
        EXPECT_FALSE(manager.getSelectedText());
        EXPECT_FALSE(manager.getFocusedElement());
        GetCapturedStdout();
        // Two failing reads log one line each, hence 2. An empty optional compared with false is
        // not equal, so the unknown state expects 0.
        EXPECT_EQ(log.lines().count(off), enabled == false ? 2 : 0) << log.lines().join(u'\n').toStdString();
    }
}

TEST_F(AxManagerFocusTest, FocusedElementAndItsDescription) {
    const auto element = manager.getFocusedElement();
    ASSERT_TRUE(element);
    EXPECT_EQ(element->ref(), focused);
    EXPECT_EQ(element->value, QStringLiteral("Dear Ada, hello"));
    EXPECT_EQ(manager.getFocusedElementDescription(),
              QStringLiteral("role=AXTextArea, title=Notes, value=Dear Ada, hello"));

    // A button still counts as a focused element, but the description is withheld for this role.
    backend->set(focused, QStringLiteral("AXRole"), QStringLiteral("AXButton"));
    EXPECT_TRUE(manager.getFocusedElement());
    EXPECT_FALSE(manager.getFocusedElementDescription());

    backend->element(focused).attributes.erase(QStringLiteral("AXSize"));
    EXPECT_FALSE(manager.getFocusedElement());
}

TEST_F(AxManagerFocusTest, FocusedElementReadErrorsArePrinted) {
    backend->setError(application, QStringLiteral("AXFocusedUIElement"), kAXErrorNoValue);
    CaptureStdout();
    EXPECT_FALSE(manager.getFocusedElement());
    EXPECT_FALSE(manager.getFocusedElementDescription());
    // -25212 is the value of kAXErrorNoValue. It is printed once per call, so the description goes
    // through the same read.
    EXPECT_EQ(GetCapturedStdout(), "Error: -25212\nError: -25212\n");

    // Setting a value replaces the planted error. The read now succeeds with the wrong type, which
    // gives no element and prints nothing.
    backend->set(application, QStringLiteral("AXFocusedUIElement"), QStringLiteral("not an element"));
    CaptureStdout();
    EXPECT_FALSE(manager.getFocusedElement());
    EXPECT_EQ(GetCapturedStdout(), "");
}

// A browser behind the application in front still calls its field focused, and the desktop-wide
// focus may name it: only the front application's own focused element is reported.
TEST_F(AxManagerFocusTest, OnlyTheFrontApplicationsFocusedElementIsReported) {
    const AXUIElement behind = backend->addElement(QStringLiteral("field of the browser behind"));
    // Process 88 is not the application in front. The element is otherwise complete, with role,
    // position, size, title and value, so its owner is the only reason to refuse it.
    backend->element(behind).pid = 88;
    backend->set(behind, QStringLiteral("AXRole"), QStringLiteral("AXTextField"));
    backend->set(behind, QStringLiteral("AXPosition"), AXValueBox{AXValueType::cgPoint, QPointF(0, 0)});
    backend->set(behind, QStringLiteral("AXSize"), AXValueBox{AXValueType::cgSize, QSizeF(300, 30)});
    backend->set(behind, QStringLiteral("AXTitle"), QStringLiteral("Message"));
    backend->set(behind, QStringLiteral("AXValue"), QStringLiteral("private draft to the bank"));
    // Stays in force for all the cases, so falling back to the desktop-wide focus would show up as
    // the private draft.
    backend->set(backend->systemWide, QStringLiteral("AXFocusedUIElement"), behind);

    struct Case {
        const char* label;
        // Runs inside the loop, after the application has been registered again. It works on the
        // fixture through captured references.
        std::function<void()> arrange;
        std::optional<QString> expected;
    };
    const std::vector<Case> cases = {
        {"the front application shows its own focused field",
         [&] { backend->set(application, QStringLiteral("AXFocusedUIElement"), focused); },
         QStringLiteral("role=AXTextArea, title=Notes, value=Dear Ada, hello")},
        {"the front application shows no focused element",
         [&] { backend->setError(application, QStringLiteral("AXFocusedUIElement"), kAXErrorNoValue); },
         std::nullopt},
        {"the front application is not on the accessibility bus", [&] { backend->applications.erase(77); },
         std::nullopt},
        {"the front application answers an element of another process",
         [&] { backend->set(application, QStringLiteral("AXFocusedUIElement"), behind); }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The third case removes this entry, and the case after it needs the application back to
        // reach the element of the other process.
        backend->applications[77] = application;
        c.arrange();
        CaptureStdout();
        const auto element = manager.getFocusedElement();
        const auto description = manager.getFocusedElementDescription();
        GetCapturedStdout();
        EXPECT_EQ(description, c.expected);
        // Element and description must agree: where no description is expected, no element may
        // come back either.
        EXPECT_EQ(element != nullptr, c.expected.has_value());
        if (element) {
            EXPECT_EQ(element->ref(), focused);
        }
    }
}

} // namespace
