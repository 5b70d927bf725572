/*
 * Checks how UIElement turns the answers of an accessibility backend into a snapshot of one
 * element, and how that snapshot describes and classifies itself. The fixture installs a fake
 * backend in the global context services and fills one search field. Tests then change single
 * answers of the fake, read the element again, and look both at the resulting fields and at the
 * requests the fake recorded. The description and role tests need no backend, because they build
 * elements directly with a null reference. Services and the static capture flag are shared by the
 * whole process, so they are reset after each fixture test.
 */
#include "Context/UIElement.h"

#include "Context/ContextServices.h"
#include "support/FakeAxBackend.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Positions and sizes travel as tagged boxes, so the tag has to agree with the payload: cgPoint
// with QPointF here, cgSize with QSizeF below.
AXObject point(double x, double y) {
    return AXValueBox{AXValueType::cgPoint, QPointF(x, y)};
}
AXObject size(double width, double height) {
    return AXValueBox{AXValueType::cgSize, QSizeF(width, height)};
}

class UIElementTest : public ::testing::Test {
protected:
    void SetUp() override {
        backend = std::make_shared<FakeAxBackend>();
        // Only the accessibility backend is supplied. The fixture keeps its own shared pointer to
        // it, so tests can alter answers and read the recorded requests while UIElement uses the
        // same object.
        setContextServices({nullptr, backend, nullptr, nullptr});
        field = backend->addElement(QStringLiteral("field"));
        backend->set(field, QStringLiteral("AXRole"), QStringLiteral("AXTextField"));
        backend->set(field, QStringLiteral("AXPosition"), point(10, 20));
        backend->set(field, QStringLiteral("AXSize"), size(200, 24));
        backend->set(field, QStringLiteral("AXSubrole"), QStringLiteral("AXSearchField"));
        backend->set(field, QStringLiteral("AXTitle"), QStringLiteral("Search"));
        backend->set(field, QStringLiteral("AXValue"), QStringLiteral("query"));
        backend->set(field, QStringLiteral("AXDescription"), QStringLiteral("Search the web"));
        backend->set(field, QStringLiteral("AXPlaceholderValue"), QStringLiteral("Type here"));
        backend->set(field, QStringLiteral("AXEnabled"), true);
        backend->set(field, QStringLiteral("AXIdentifier"), QStringLiteral("search"));
        // Action names are stored apart from the attributes, with their own error code, because
        // they are fetched by a separate request.
        backend->element(field).actionNames = {kAXErrorSuccess,
                                               FakeAxBackend::texts({"AXPress", "AXShowMenu"})};
    }
    void TearDown() override {
        // The flag is static and one test switches it on. Resetting it here works even when that
        // test stops early at a failed ASSERT, so later tests still start with it off.
        UIElement::captureAttributeNames = false;
        setContextServices({});
    }

    std::shared_ptr<FakeAxBackend> backend;
    AXUIElement field;
};

// A full read must cost one batched attribute request plus one request for action names. The list
// is compared in order, so adding or moving an attribute in the batch means updating this
// expectation.
TEST_F(UIElementTest, FullReadAsksForEverythingInOneRequest) {
    const auto element = UIElement::fromElement(field);
    ASSERT_TRUE(element);
    // This has to be an ASSERT, because the next check indexes the first request.
    ASSERT_EQ(backend->multipleRequests.size(), 1u);
    EXPECT_EQ(
        backend->multipleRequests[0],
        (QStringList{"AXRole", "AXPosition", "AXSize", "AXSubrole", "AXTitle", "AXValue", "AXDescription",
                     "AXHelp", "AXPlaceholderValue", "AXEnabled", "AXActivationPoint", "AXIdentifier"}));
    EXPECT_EQ(backend->actionNameRequests, 1);
    EXPECT_EQ(element->ref(), field);
    EXPECT_EQ(element->role(), QStringLiteral("AXTextField"));
    EXPECT_EQ(element->subrole, QStringLiteral("AXSearchField"));
    EXPECT_EQ(element->frame(), QRectF(10, 20, 200, 24));
    EXPECT_EQ(element->title, QStringLiteral("Search"));
    EXPECT_EQ(element->value, QStringLiteral("query"));
    EXPECT_EQ(element->description, QStringLiteral("Search the web"));
    // The help text was requested but the fixture sets none. The role description below is absent
    // for another reason: the batch does not ask for it.
    EXPECT_FALSE(element->help);
    EXPECT_FALSE(element->roleDescription);
    EXPECT_EQ(element->placeholderValue, QStringLiteral("Type here"));
    EXPECT_EQ(element->enabled, true);
    EXPECT_FALSE(element->activationPoint);
    EXPECT_EQ(element->identifier, QStringLiteral("search"));
    EXPECT_EQ(element->actions, (QStringList{"AXPress", "AXShowMenu"}));
    // Attribute names stay unset, not empty, as long as captureAttributeNames is off.
    EXPECT_FALSE(element->attributes);
    EXPECT_TRUE(element->customAttributes.empty());
}

// One bad optional field must not spoil the read: the element is still created and just that field
// is none.
TEST_F(UIElementTest, FieldsOfAnotherTypeOrMissingAreNone) {
    // A number is not converted to text, so 42 leaves the value unset and does not become "42".
    backend->set(field, QStringLiteral("AXValue"), AXNumber{42});
    backend->setError(field, QStringLiteral("AXEnabled"), kAXErrorNoValue);
    // Attributed text is a type of its own and does not count as a plain title, even with the same
    // characters.
    backend->set(field, QStringLiteral("AXTitle"), AXAttributedText{QStringLiteral("Search")});
    backend->element(field).actionNames = {kAXErrorCannotComplete, std::nullopt};
    const auto element = UIElement::fromElement(field);
    ASSERT_TRUE(element);
    EXPECT_FALSE(element->value);
    EXPECT_FALSE(element->enabled);
    EXPECT_FALSE(element->title);
    EXPECT_FALSE(element->actions);
    // With no action list at all, the lookup answers false and needs no check by the caller.
    EXPECT_FALSE(element->hasAction(QStringLiteral("AXPress")));
}

// Role, position and size are the minimum for an element. Lacking one of them, both the full and
// the light read return nothing.
TEST_F(UIElementTest, ReadsWithoutRolePositionOrSizeGiveNothing) {
    for (const char* required : {"AXRole", "AXPosition", "AXSize"}) {
        SCOPED_TRACE(required);
        const AXUIElement broken = backend->addElement(QStringLiteral("broken"));
        // Copying the complete field first means the erased attribute is the only difference, so
        // the failure can be put down to it.
        backend->element(broken) = backend->element(field);
        backend->element(broken).attributes.erase(QLatin1String(required));
        EXPECT_FALSE(UIElement::fromElement(broken));
        EXPECT_FALSE(UIElement::fromLightElement(broken));
    }
    backend->set(field, QStringLiteral("AXRole"), AXNumber{1});
    EXPECT_FALSE(UIElement::fromElement(field));
    // The role is restored so that the failing request set next is the only reason left for an
    // empty result.
    backend->set(field, QStringLiteral("AXRole"), QStringLiteral("AXTextField"));
    backend->element(field).requestError = kAXErrorInvalidUIElement;
    EXPECT_FALSE(UIElement::fromElement(field, true));
    EXPECT_FALSE(UIElement::fromElement(field, false));
}

// The light read skips the five text attributes but still fetches actions and the enabled state.
// fetchSearchAttributes later fills in exactly those five on the same element.
TEST_F(UIElementTest, LightReadLeavesTextsForTheTextRead) {
    const auto element = UIElement::fromElement(field, false);
    ASSERT_TRUE(element);
    ASSERT_EQ(backend->multipleRequests.size(), 1u);
    EXPECT_EQ(backend->multipleRequests[0], (QStringList{"AXRole", "AXPosition", "AXSize", "AXSubrole",
                                                         "AXEnabled", "AXActivationPoint", "AXIdentifier"}));
    EXPECT_FALSE(element->title);
    EXPECT_FALSE(element->value);
    EXPECT_EQ(element->enabled, true);
    EXPECT_EQ(element->actions, (QStringList{"AXPress", "AXShowMenu"}));

    element->fetchSearchAttributes();
    EXPECT_EQ(backend->multipleRequests.back(),
              (QStringList{"AXTitle", "AXValue", "AXDescription", "AXHelp", "AXPlaceholderValue"}));
    EXPECT_EQ(element->title, QStringLiteral("Search"));
    EXPECT_EQ(element->value, QStringLiteral("query"));
    EXPECT_FALSE(element->attributes);

    // The flag is consulted at each fetch, so an element created while it was off still gets its
    // attribute names from the next one.
    UIElement::captureAttributeNames = true;
    backend->element(field).attributeNames = {kAXErrorSuccess, FakeAxBackend::texts({"AXRole", "AXTitle"})};
    element->fetchSearchAttributes();
    EXPECT_EQ(element->attributes, (QStringList{"AXRole", "AXTitle"}));

    // A failed fetch clears what earlier fetches had stored. Stale texts would otherwise look like
    // current ones.
    backend->element(field).requestError = kAXErrorCannotComplete;
    element->fetchSearchAttributes();
    EXPECT_FALSE(element->title);
    EXPECT_FALSE(element->value);
    EXPECT_FALSE(element->description);
    EXPECT_FALSE(element->placeholderValue);
    EXPECT_FALSE(element->attributes);
}

// Equality follows the identity of the snapshot, not its content: two reads of an unchanged field
// differ, and an element equals itself.
TEST_F(UIElementTest, EveryReadIsANewSnapshot) {
    const auto first = UIElement::fromElement(field);
    const auto second = UIElement::fromElement(field);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->id(), second->id());
    EXPECT_FALSE(*first == *second);
    EXPECT_TRUE(*first == *first);
    // The pattern is an upper-case version 4 UUID without braces: the third group starts with 4
    // and the fourth with 8, 9, A or B.
    const QRegularExpression uuid(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$"));
    EXPECT_TRUE(uuid.match(first->id()).hasMatch()) << first->id().toStdString();
}

TEST_F(UIElementTest, ActionsAndCustomAttributes) {
    const auto element = UIElement::fromElement(field);
    ASSERT_TRUE(element);
    EXPECT_TRUE(element->hasAction(QStringLiteral("AXShowMenu")));
    EXPECT_FALSE(element->hasAction(QStringLiteral("AXshowmenu")));
    element->performAction(QStringLiteral("AXPress"));
    EXPECT_EQ(backend->performedActions, QStringList{QStringLiteral("AXPress")});
    element->addCustomAttribute(QStringLiteral("App"), QStringLiteral("Files"));
    // Adding the same pair twice keeps both entries, so the container does not remove duplicates.
    element->addCustomAttribute(QStringLiteral("App"), QStringLiteral("Files"));
    EXPECT_EQ(element->customAttributes.size(), 2u);

    // An element without a reference accepts both calls and does nothing. The count of performed
    // actions stays at 1, from the AXPress sent above.
    UIElement detached(nullptr, QStringLiteral("X"), QStringLiteral("AXButton"));
    detached.performAction(QStringLiteral("AXPress"));
    detached.fetchSearchAttributes();
    EXPECT_EQ(backend->performedActions.size(), 1);
    EXPECT_EQ(detached.id(), QStringLiteral("X"));
}

struct DescriptionCase {
    const char* label;
    UIElement element;
    QString expected;
};

// The order of the parts is fixed and differs from the constructor's: help, placeholder and role
// description come before subrole and title. Empty texts are left out like missing ones, and
// commas or line breaks inside a value are copied unchanged, so the line cannot be split back
// reliably.
TEST(UIElementDescriptionTest, OneLineDescription) {
    const std::vector<DescriptionCase> cases = {
        {"text area with an empty value",
         UIElement(nullptr, std::nullopt, QStringLiteral("AXTextArea"), {}, {}, {}, QStringLiteral("Notes"),
                   QString()),
         QStringLiteral("role=AXTextArea, title=Notes")},
        {"only an empty title",
         UIElement(nullptr, std::nullopt, QStringLiteral("AXButton"), {}, {}, {}, QString()),
         QStringLiteral("role=AXButton")},
        {"every part in order, no escaping",
         UIElement(nullptr, std::nullopt, QStringLiteral("AXTextField"), QStringLiteral("AXSecureTextField"),
                   {}, {}, QStringLiteral("T"), QStringLiteral("a, b\nc"), QStringLiteral("D"),
                   QStringLiteral("H"), QStringLiteral("R"), QStringLiteral("P")),
         QStringLiteral(
             "role=AXTextField, help=H, placeholderValue=P, roleDescription=R, subrole=AXSecureTextField, "
             "title=T, description=D, value=a, b\nc")},
    };
    for (const DescriptionCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.element.contextDescription(), c.expected);
    }
}

// Unlike the context description, missing fields are printed as <nil>. Whole numbers keep one
// decimal, so 12 becomes 12.0, while 1e16 switches to exponent form.
TEST(UIElementDescriptionTest, DebugDescription) {
    UIElement element(nullptr, QStringLiteral("ID-1"), QStringLiteral("AXButton"), std::nullopt,
                      QPointF(12, 0.1), QSizeF(1e16, 2.5), QStringLiteral("OK"), std::nullopt, std::nullopt,
                      {}, {}, {}, {}, {}, {}, QStringList{"AXPress", "AXShowMenu"});
    EXPECT_EQ(element.debugDescription(),
              QStringLiteral(
                  "id=ID-1, role=AXButton, subrole=<nil>, frame=(12.0, 0.1, 1e+16, 2.5), title=OK, "
                  "description=<nil>, value=<nil>, attributes=<nil>, actions=[\"AXPress\", \"AXShowMenu\"]"));
}

TEST(UIElementRolesTest, ContentElementFilter) {
    struct Case {
        const char* role;
        std::optional<bool> enabled;
        std::optional<QStringList> actions;
        bool expected;
    };
    const QStringList showMenu{QStringLiteral("AXShowMenu")};
    // Some roles are content by themselves, and containers are not, even with an action. An image
    // with only AXShowMenu fails but passes when enabled is true. A value indicator fails with
    // AXPress alone and passes once AXScrollToVisible joins it. Roles are compared with case, so
    // "axbutton" fails.
    const std::vector<Case> cases = {
        {"AXButton", {}, {}, true},
        {"AXStaticText", {}, {}, true},
        {"AXRow", {}, {}, true},
        {"AXWindow", {}, showMenu, false},
        {"AXGroup", {}, showMenu, false},
        {"AXWebArea", {}, {}, false},
        {"AXImage", {}, showMenu, false},
        {"AXImage", false, {}, false},
        {"AXImage", true, {}, true},
        {"AXValueIndicator", {}, {}, false},
        {"AXValueIndicator", {}, QStringList{QStringLiteral("AXPress")}, false},
        {"AXValueIndicator",
         {},
         QStringList{QStringLiteral("AXPress"), QStringLiteral("AXScrollToVisible")},
         true},
        {"axbutton", {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.role);
        UIElement element(nullptr, std::nullopt, QLatin1String(c.role), {}, {}, {}, {}, {}, {}, {}, {}, {},
                          c.enabled, {}, {}, c.actions);
        EXPECT_EQ(element.isContentElement(), c.expected);
    }
    EXPECT_TRUE(UIElement(nullptr, std::nullopt, QStringLiteral("AXTextArea")).isTextInput());
    EXPECT_TRUE(UIElement(nullptr, std::nullopt, QStringLiteral("AXTextField")).isTextInput());
    EXPECT_FALSE(UIElement(nullptr, std::nullopt, QStringLiteral("AXComboBox")).isTextInput());
}

} // namespace
