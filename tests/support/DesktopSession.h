#pragma once

// What the end-to-end tests do on the test session's desktop as a user would: press keys on the
// shared display, speak into the virtual microphone, change the sound server's devices, and look
// at the recordings the application saved.

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace DesktopSession {

// Readies the home for dictations of a returning user: onboarding done and the test whisper.cpp
// model where the default mode's speech model belongs. False when the model could not be written.
bool prepareHomeForDictation();

// Points the model hub and the model-file server at a port of this machine where nothing listens,
// so that no model download reaches the network.
void keepModelDownloadsLocal();

// A line the application's logger prints.
QString appLine(const QString& text);
// Presses the keys (xdotool's names, e.g. "ctrl+alt+space") on the shared display.
bool pressKeys(const QString& keys);
// Types the text into the window that has the keyboard focus.
bool typeText(const QString& text);
// Brings the shown window of this title to the front, with the keyboard focus.
bool activateWindow(const QString& title);
// Where the shown window of this title is on the screen, its frame left out; none without one.
std::optional<QRect> windowGeometry(const QString& title);
// Brings the shown window of this title to the front and right-clicks at the point (in the
// window's own coordinates).
bool rightClickInWindow(const QString& title, int x, int y);
// Moves the pointer to the point of the screen and clicks there with the left button.
bool clickAt(QPoint screenPoint);
// Gives the shown window of this title the size and place (its frame's top left corner).
bool placeWindow(const QString& title, const QRect& frame);
// A window shown on the display: its X id and its frame (with the window manager's decoration).
struct ShownWindow {
    QString id;
    QRect frame;
};
// The shown windows of this title (the whole title), in the X server's order.
std::vector<ShownWindow> shownWindows(const QString& title);
// Clicks the left button at the point (in the window's own coordinates) without bringing the
// window forward first: what the click itself does to the focus is the window manager's.
bool clickInWindow(const QString& windowId, int x, int y);
// Moves the pointer to the point of the screen and turns the wheel by `steps` (down when positive).
bool turnWheelAt(const QPoint& point, int steps);
// Plays the WAV file into the session's microphone and waits until it has been played.
bool playIntoMicrophone(const QString& path);
// Runs pactl with the arguments; true when it succeeded.
bool pactl(const QStringList& arguments);
// The recording folders that hold a finished dictation (result.txt and meta.json).
QStringList finishedRecordings();

} // namespace DesktopSession
