#pragma once

// The element handle of the AT-SPI backend and the helpers its reads share. Everything here
// except the handle's destructor runs on the accessibility thread (AtspiThread).

#include "Platform/AxBackend.h"

#include <QRectF>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

typedef struct _AtspiAccessible AtspiAccessible;
typedef struct _GError GError;

class AtspiElement final : public AXUIElementObject {
public:
    enum class Kind { systemWide, application, accessible };

    // Takes over one reference of the accessible (which may be null for the first two kinds).
    AtspiElement(Kind kind, qint64 pid, AtspiAccessible* accessible);
    ~AtspiElement() override;
    bool equals(const AXUIElementObject& other) const override;
    std::size_t hashValue() const override;

    const Kind kind;
    const qint64 pid;
    AtspiAccessible* const accessible;
};

// An element for an accessible; takes over the reference. Null for null.
AXUIElement wrapAccessible(AtspiAccessible* accessible);

// Holds the error of one libatspi call and frees it.
class AtspiError {
public:
    AtspiError() = default;
    ~AtspiError();
    AtspiError(const AtspiError&) = delete;
    AtspiError& operator=(const AtspiError&) = delete;

    GError** out() { return &error_; }
    bool failed() const { return error_ != nullptr; }
    AXError code() const;

private:
    GError* error_ = nullptr;
};

// Text returned by libatspi, freed here.
QString takeText(char* text);

// The state checks of one accessible.
bool hasState(AtspiAccessible* accessible, int state);

// The application (desktop child) whose process is the given one; a new reference, or null.
AtspiAccessible* findApplication(qint64 pid);

// The accessible with the keyboard focus within the application (or, when null, within the active
// window of the desktop, never in an inactive one); a new reference, or null. Starts the focus
// tracker on first use.
AtspiAccessible* focusedAccessible(AtspiAccessible* application);

// An owned GObject reference (an accessible or one of its interfaces).
struct GObjectDeleter {
    void operator()(void* object) const;
};
template <typename T> using GObjectPtr = std::unique_ptr<T, GObjectDeleter>;

// The accessible an element stands for, as a new reference; null for the system-wide element.
AtspiAccessible* accessibleOf(const AtspiElement& element);

// The application's top-level windows, active ones first; new references.
std::vector<AtspiAccessible*> windowsOf(AtspiAccessible* application);

// Asks the window for its attributes and drops the answer: Chromium-family browsers build the
// accessibility tree of a window (and publish anything but the bare window) only once a client has
// asked that, and then build it in the background.
void wakeAccessibilityTree(AtspiAccessible* window);

// Whether the AT-SPI role is one of a document (a web page, a mail).
bool isDocument(int role);
// The screen rectangle of the accessible's parent: the frame of a document that reports none
// (a page in another process of the browser answers -1 × -1).
std::optional<QRectF> parentExtents(AtspiAccessible* accessible);

// A list of text objects.
AXArray textObjects(const QStringList& names);

// The children of an accessible, new references, at most maxCount from the given index.
std::vector<AtspiAccessible*> childrenOf(AtspiAccessible* accessible, int index = 0, int maxCount = 100000);
