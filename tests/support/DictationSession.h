#pragma once

// One user's dictation session for the end-to-end tests: the real application started on the
// test's empty home with every address it reaches pointed at the fixture servers here, a text
// field of another application in front (the accessibility fixture, which reports what lands in
// it), and the user's actions on the session's desktop: the toggle pressed on the X server's
// keyboard, speech played into the virtual microphone, the clipboard owned by another program
// (xclip). Keys stored in the session's keyring are removed again when the session ends.
//
// Settings and modes are written before `launch`, as files the application reads at start-up.

#include "Modes/Mode.h"
#include "support/AxFixtureProcess.h"
#include "support/FixtureHttpServer.h"
#include "support/FixtureWebSocketServer.h"
#include "support/RunningApp.h"

#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>

class DictationSession {
public:
    DictationSession();
    ~DictationSession();

    FixtureHttpServer http;
    FixtureWebSocketServer stream;

    // Before launch.
    bool installLocalSpeechModel();
    // Writes the mode's file and makes it the active mode.
    bool useMode(const Mode& mode);
    static bool writeMode(const Mode& mode);
    void storeKey(const QString& account, const QString& key);

    // Starts the text field in front, then the application; true once both are ready. The field
    // shows itself to the accessibility bus whatever the desktop's switch says, unless it is started
    // `asDesktop` (then only when the switch is on).
    bool
    launch(AxFixtureProcess::Accessibility fieldAccessibility = AxFixtureProcess::Accessibility::forcedOn);
    RunningApp& app() { return app_; }
    AxFixtureProcess& field() { return *field_; }

    // The user at the desktop.
    static bool pressKeys(const QString& keys);
    static bool holdKeys(const QString& keys);
    static bool releaseKeys(const QString& keys);
    bool pressToggle() { return pressKeys(QStringLiteral("ctrl+alt+space")); }
    // Presses the toggle; true once the application records (shows the recording image once more).
    bool startWithToggle();
    // A whole dictation: the toggle, the speech into the microphone, the toggle again.
    bool dictate(const QString& wavFile);
    // Plays the file into the microphone and waits until it has been played.
    static bool speak(const QString& wavFile);
    // A WAV file of the sentence spoken (padded with silence), below the home folder.
    static QString speechFile(const QString& sentence, const QString& name);
    // Another program owns the clipboard with this text until the session ends or it is replaced.
    void copyElsewhere(const QString& text);
    static QString clipboardText();
    static QString activeWindowTitle();

    // What the application shows and writes.
    bool waitForLog(const QString& line, std::chrono::milliseconds timeout);
    bool waitForImage(const QString& image, std::chrono::milliseconds timeout = std::chrono::seconds(120));
    bool waitForFieldText(const QString& text, std::chrono::milliseconds timeout = std::chrono::seconds(120));
    // The field's text once something landed in it (empty when nothing did in time).
    QString waitForAnyFieldText(std::chrono::milliseconds timeout = std::chrono::seconds(240));
    static QStringList recordingFolders();
    static nlohmann::json metadataOf(const QString& folder);
    static QString resultOf(const QString& folder);
    // The texts the application's windows hold, read over the accessibility bus.
    QStringList shownTexts();
    // The same, only of what is on the screen (hidden widgets left out).
    QStringList visibleTexts();
    // The recording window's pixels as the display shows them; a null image while it is not shown.
    static QImage recordingWindowImage();

private:
    QStringList textsThrough(const QString& childrenAttribute);

    RunningApp app_;
    std::unique_ptr<AxFixtureProcess> field_;
    std::unique_ptr<QProcess> clipboardOwner_;
    QStringList storedAccounts_;
};
