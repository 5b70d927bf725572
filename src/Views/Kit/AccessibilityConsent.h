#pragma once

// The words with which the onboarding and the settings ask to switch the desktop's accessibility
// service on: the same title, action and consent in both places, so the user agrees to the same
// thing wherever they agree.

#include <QString>

namespace AccessibilityConsent {

inline const QString title = QStringLiteral("Enable accessibility for automatic paste");
inline const QString turnOnTitle = QStringLiteral("Turn on accessibility");
// What switching it on means: what is read, where it goes, and who takes part when.
inline const QString consent = QStringLiteral(
    "Switching it on lets parlavinetto read the selected text, the focused field and the window text of "
    "other applications for the modes that ask for this context, and send it with the dictation to a "
    "cloud service when such a mode uses a cloud model; Chromium-family browsers and Qt applications "
    "take part only once they are started again.");

} // namespace AccessibilityConsent
