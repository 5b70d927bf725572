#pragma once

// The longest texts a user gives the windows, for the tests and screenshot scenes that check
// they hold up: a result of 3,000 characters, as a cloud transcript or a rewrite gives it.

#include <QString>

inline QString longResultText() {
    QString text = QStringLiteral("## Notes of the planning meeting\n\n");
    while (text.size() < 3000) {
        text += QStringLiteral(
            "The release moves to Friday and every one of us checks the installer once more. ");
    }
    return text.left(3000);
}
