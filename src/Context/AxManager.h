#pragma once

// Where the user is: the frontmost application and the address its browser shows, the selected
// text, the element with the keyboard focus, and the names seen in the front window. One
// instance lives for the whole process; the application delegate owns it and shares it with the
// dictation, the mode manager and the recording window.
//
// Every operation is synchronous on the caller's thread except collectNamesAndUsernames(), and
// none fails towards its caller: a read that cannot be made answers none. The reads go through
// the installed context services (Context/ContextServices.h). The operations are virtual so that
// callers' tests can stand in their own answers.

#include "Context/SystemArchitecture.h"
#include "Context/WorkspaceApplication.h"
#include "Platform/Workspace.h"

#include <QFuture>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <optional>

class UIElement;

class AxManager {
public:
    AxManager();
    virtual ~AxManager();

    // The launch hook, called once; it starts nothing.
    virtual void start();
    // The pieces of the text between spaces that begin with "@", in order, kept whole.
    virtual QStringList extractUsernames(const QString& text);
    // The icon of the frontmost application; none (and an error line) without one.
    virtual std::optional<QIcon> getFrontmostApplicationIcon();
    // The selected text of the focused element of the frontmost application, else its value
    // when that is text; "" for a field with nothing selected.
    virtual std::optional<QString> getSelectedText();
    // The names and user names in the texts of the front window's elements, each once, in no
    // particular order; a name of two words gives its two words. Runs on a thread of its own and
    // never fails: every failure gives the empty list (and an error line).
    virtual QFuture<QStringList> collectNamesAndUsernames();
    // Personal, place and organisation names and pronouns in the text, as the installed name tagger
    // finds them, in order; the words of one name stay together. Empty without a tagger.
    virtual QStringList extractNames(const QString& text);
    // The element with the keyboard focus in the frontmost application, fully read; none when that
    // application shows no focused element, whatever other applications show.
    virtual std::shared_ptr<UIElement> getFocusedElement();
    // The one-line description of the focused element when it is a text field or text area.
    virtual std::optional<QString> getFocusedElementDescription();
    // The frontmost application and, for a known browser, its address; none when nothing is in front.
    virtual std::optional<WorkspaceApplication> getWorkspaceApplication();

    // The text of the request that asks a known browser for its address (the active tab of its
    // front window, or its front document), or none for any other application. Only browsers with a
    // request are asked; the asking itself goes through the installed BrowserUrlSource.
    static std::optional<QString> browserURLScript(const QString& bundleIdentifier);

    // The address a known browser shows, asked of the installed browser-address source; none for
    // any other application and when the browser gives no answer.
    static std::optional<QString> browserAddress(const RunningApplication& application);

    AxManager(const AxManager&) = delete;
    AxManager& operator=(const AxManager&) = delete;

private:
    QStringList namesAndUsernamesInFrontWindow();

    std::unique_ptr<QTimer> observationTimer_; // never started
};
