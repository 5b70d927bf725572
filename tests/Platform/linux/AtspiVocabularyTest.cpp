/*
 * Checks the translation from AT-SPI terms to the AX terms that the rest of the program uses, for
 * roles, action names and error messages. Each test is a table of inputs with the expected result,
 * and each row is independent of the others. Inputs without a specific counterpart still get an
 * answer, such as AXUnknown for an invalid role or kAXErrorFailure for an unfamiliar message.
 */
#include "Platform/linux/AtspiVocabulary.h"

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>

namespace {

TEST(AtspiVocabularyTest, RolesAndSubroles) {
    struct Case {
        AtspiRole role;
        // These states decide where the role alone is ambiguous. ATSPI_ROLE_TEXT becomes
        // AXTextArea when multi-line, AXTextField when single-line and AXStaticText when it is
        // neither nor editable; a combo box is AXComboBox only if it can be edited, and otherwise
        // AXPopUpButton.
        bool multiLine, singleLine, editable;
        const char* axRole;
        std::optional<QString> subrole;
    };
    const std::vector<Case> cases = {
        {ATSPI_ROLE_ENTRY, false, true, true, "AXTextField", std::nullopt},
        {ATSPI_ROLE_ENTRY, true, false, true, "AXTextArea", std::nullopt},
        {ATSPI_ROLE_PASSWORD_TEXT, false, true, true, "AXTextField", QStringLiteral("AXSecureTextField")},
        {ATSPI_ROLE_TEXT, true, false, true, "AXTextArea", std::nullopt},
        {ATSPI_ROLE_TEXT, false, true, true, "AXTextField", std::nullopt},
        {ATSPI_ROLE_TEXT, false, false, false, "AXStaticText", std::nullopt},
        {ATSPI_ROLE_LABEL, false, false, false, "AXStaticText", std::nullopt},
        {ATSPI_ROLE_PUSH_BUTTON, false, false, false, "AXButton", std::nullopt},
        {ATSPI_ROLE_TOGGLE_BUTTON, false, false, false, "AXCheckBox", QStringLiteral("AXToggle")},
        {ATSPI_ROLE_COMBO_BOX, false, false, false, "AXPopUpButton", std::nullopt},
        {ATSPI_ROLE_COMBO_BOX, false, false, true, "AXComboBox", std::nullopt},
        {ATSPI_ROLE_FRAME, false, false, false, "AXWindow", QStringLiteral("AXStandardWindow")},
        {ATSPI_ROLE_DIALOG, false, false, false, "AXWindow", QStringLiteral("AXDialog")},
        {ATSPI_ROLE_DOCUMENT_WEB, false, false, false, "AXWebArea", std::nullopt},
        {ATSPI_ROLE_PAGE_TAB, false, false, false, "AXRadioButton", QStringLiteral("AXTabButton")},
        {ATSPI_ROLE_PANEL, false, false, false, "AXGroup", std::nullopt},
        {ATSPI_ROLE_INVALID, false, false, false, "AXUnknown", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axRole);
        // The values are matched by position, so the three flags must keep this order: swapping
        // two of them would still compile.
        const AtspiRoleFacts facts{c.role, c.multiLine, c.singleLine, c.editable};
        EXPECT_EQ(axRoleForAtspi(facts), QLatin1String(c.axRole));
        EXPECT_EQ(axSubroleForAtspi(facts), c.subrole);
    }
}

TEST(AtspiVocabularyTest, ActionNames) {
    // Several AT-SPI names meet in one action, as "click" and "toggle" do in AXPress. The last two
    // rows show names built from the words themselves: "scroll left" loses its space, gets
    // capitals and the AX prefix, and becomes AXScrollLeft.
    const std::pair<const char*, const char*> cases[] = {
        {"click", "AXPress"},
        {"Press", "AXPress"},
        {"activate", "AXPress"},
        {"toggle", "AXPress"},
        {"showMenu", "AXShowMenu"},
        {"show menu", "AXShowMenu"},
        {"increase", "AXIncrement"},
        {"decrement", "AXDecrement"},
        {"scroll left", "AXScrollLeft"},
        {"expand or contract", "AXExpandOrContract"},
    };
    for (const auto& [atspi, ax] : cases) {
        EXPECT_EQ(axActionForAtspi(QLatin1String(atspi)), QLatin1String(ax)) << atspi;
    }
}

TEST(AtspiVocabularyTest, ErrorCodes) {
    // The code is derived from the wording of the message, which may carry variable parts such as
    // an object path or an error name in front. A missing reply and a time-out both mean that the
    // call could not complete, while a vanished application or object means that the element is no
    // longer valid.
    const std::pair<const char*, AXError> cases[] = {
        {"Did not receive a reply. Possible causes include: the remote application did not send a reply",
         kAXErrorCannotComplete},
        {"Method call timed out", kAXErrorCannotComplete},
        {"The application no longer exists", kAXErrorInvalidUIElement},
        {"Unknown object '/org/a11y/atspi/accessible/12'", kAXErrorInvalidUIElement},
        {"org.freedesktop.DBus.Error.UnknownMethod: No such method", kAXErrorAttributeUnsupported},
        {"something else", kAXErrorFailure},
    };
    for (const auto& [message, code] : cases) {
        EXPECT_EQ(axErrorForAtspiMessage(QLatin1String(message)), code) << message;
    }
}

} // namespace
