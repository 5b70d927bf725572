#pragma once

// Translation between AT-SPI and the accessibility vocabulary of context capture: roles and
// subroles ("AXTextField"), action names ("AXPress") and error codes. Pure functions.

#include "Platform/AxBackend.h"

#include <QString>
#include <optional>

struct AtspiRoleFacts {
    int role = 0; // AtspiRole
    bool multiLine = false;
    bool singleLine = false;
    bool editable = false;
};

QString axRoleForAtspi(const AtspiRoleFacts& facts);
// None when the role has no subrole.
std::optional<QString> axSubroleForAtspi(const AtspiRoleFacts& facts);
// Whether the element's value is its checked or pressed state (1 or 0), given its role in both
// vocabularies: check boxes, radio buttons and their menu items.
bool valueIsCheckedState(const QString& axRole, const AtspiRoleFacts& facts);

// "click", "press", "activate" and the like become "AXPress"; "showMenu" becomes "AXShowMenu";
// any other name becomes "AX" followed by its words capitalised ("scroll left": "AXScrollLeft").
QString axActionForAtspi(const QString& atspiActionName);

// The code of a failed AT-SPI request, from the message it failed with.
AXError axErrorForAtspiMessage(const QString& message);
