/*
 * Implements the element handle and the shared tree reads: children, windows, applications by
 * process and the focused accessible. Nearly everything rests on childrenOf(), which returns owned
 * references, so each caller either passes a child on or releases it. focusedAccessible() first
 * tries the element remembered from focus events and falls back to a bounded search of windows.
 * The remembered element and the listener flag are plain statics without a lock, which works
 * because these functions stay on one thread; the handle's destructor posts its release there for
 * the same reason.
 */
#include "Platform/linux/AtspiElement.h"

#include "Platform/linux/AtspiCalls.h"
#include "Platform/linux/AtspiThread.h"
#include "Platform/linux/AtspiVocabulary.h"

#include <algorithm>
#include <atspi/atspi.h>
#include <deque>

AtspiElement::AtspiElement(Kind kind, qint64 pid, AtspiAccessible* accessible)
    : kind(kind), pid(pid), accessible(accessible) {}

// The last handle may be dropped on another thread, so the release is posted. The pointer is
// copied first because this object can be gone by the time the posted function runs.
AtspiElement::~AtspiElement() {
    if (accessible) {
        AtspiAccessible* held = accessible;
        AtspiThread::shared().post([held] { g_object_unref(held); });
    }
}

bool AtspiElement::equals(const AXUIElementObject& other) const {
    const auto* element = dynamic_cast<const AtspiElement*>(&other);
    return element && element->kind == kind && element->pid == pid && element->accessible == accessible;
}

// Agrees with equals(): equal elements share both pointer and pid, so they hash alike. Handles of
// different kinds with the same pid and no accessible may collide, and equals() tells them apart.
std::size_t AtspiElement::hashValue() const {
    return accessible ? std::hash<const void*>()(accessible) : std::hash<qint64>()(pid);
}

AXUIElement wrapAccessible(AtspiAccessible* accessible) {
    if (!accessible) {
        return nullptr;
    }
    return std::make_shared<AtspiElement>(AtspiElement::Kind::accessible, -1, accessible);
}

AtspiError::~AtspiError() {
    if (error_) {
        g_error_free(error_);
    }
}

AXError AtspiError::code() const {
    if (!error_) {
        return kAXErrorSuccess;
    }
    return axErrorForAtspiMessage(QString::fromUtf8(error_->message ? error_->message : ""));
}

QString takeText(char* text) {
    if (!text) {
        return {};
    }
    QString result = QString::fromUtf8(text);
    g_free(text);
    return result;
}

bool hasState(AtspiAccessible* accessible, int state) {
    AtspiStateSet* states = atspi_accessible_get_state_set(accessible);
    if (!states) {
        return false;
    }
    const bool contained = atspi_state_set_contains(states, static_cast<AtspiStateType>(state));
    g_object_unref(states);
    return contained;
}

std::vector<AtspiAccessible*> childrenOf(AtspiAccessible* accessible, int index, int maxCount) {
    // Takes over all the references, keeps those in the range and releases the rest. With index 2,
    // maxCount 3 and ten children, 2, 3 and 4 are kept and the other seven released; a negative
    // index counts as 0.
    const auto slice = [&](std::vector<AtspiAccessible*> all) {
        std::vector<AtspiAccessible*> children;
        for (int i = 0; i < int(all.size()); ++i) {
            if (i >= std::max(index, 0) && int(children.size()) < maxCount) {
                children.push_back(all[std::size_t(i)]);
            } else {
                g_object_unref(all[std::size_t(i)]);
            }
        }
        return children;
    };
    // The whole list in one request; child by child where the application does not answer it.
    AtspiCallBatch batch;
    const std::size_t call = batch.call(accessible, "org.a11y.atspi.Accessible", "GetChildren");
    batch.finish();
    if (auto all = AtspiReply::accessibles(batch.reply(call))) {
        return slice(std::move(*all));
    }
    // Gives up here rather than put a further series of calls to an application that could not
    // complete this one.
    if (batch.error(call) == kAXErrorCannotComplete) {
        return {};
    }
    std::vector<AtspiAccessible*> children;
    AtspiError error;
    const int count = atspi_accessible_get_child_count(accessible, error.out());
    // A failed count stops the loop before its first round. A child that fails is skipped and does
    // not count towards maxCount; it gets an error holder of its own, because libatspi expects the
    // error pointer to be null on entry.
    for (int i = std::max(index, 0); !error.failed() && i < count && int(children.size()) < maxCount; ++i) {
        AtspiError childError;
        if (AtspiAccessible* child = atspi_accessible_get_child_at_index(accessible, i, childError.out())) {
            children.push_back(child);
        }
    }
    return children;
}

AtspiAccessible* findApplication(qint64 pid) {
    if (pid < 0) {
        return nullptr;
    }
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop) {
        return nullptr;
    }
    AtspiAccessible* found = nullptr;
    for (AtspiAccessible* application : childrenOf(desktop)) {
        AtspiError error;
        // The process id is fetched before failed() is asked, so a number returned along with an
        // error never matches. After a match the loop goes on only to release the remaining
        // applications.
        if (!found && qint64(atspi_accessible_get_process_id(application, error.out())) == pid &&
            !error.failed()) {
            found = application;
        } else {
            g_object_unref(application);
        }
    }
    g_object_unref(desktop);
    return found;
}

namespace {

// The last element that told the bus it gained the focus.
AtspiAccessible* trackedFocus = nullptr;

void onFocusEvent(AtspiEvent* event, void*) {
    // A non-zero detail1 means the state was gained. A loss leaves trackedFocus as it is, so
    // focusedAccessible() has to check the state again before using it. The event still holds its
    // source here, so releasing the old reference first is fine even when both are the same
    // object.
    if (event->detail1 != 0 && event->source) {
        if (trackedFocus) {
            g_object_unref(trackedFocus);
        }
        trackedFocus = static_cast<AtspiAccessible*>(g_object_ref(event->source));
    }
    g_boxed_free(atspi_event_get_type(), event);
}

void startFocusTracking() {
    static bool started = false;
    if (started) {
        return;
    }
    // Set before the registration, which is therefore tried once; if it fails, focusedAccessible()
    // still has its search.
    started = true;
    AtspiEventListener* listener = atspi_event_listener_new(onFocusEvent, nullptr, nullptr);
    AtspiError error;
    atspi_event_listener_register(listener, "object:state-changed:focused", error.out());
    // The listener stays registered for the life of the process.
}

bool belongsTo(AtspiAccessible* accessible, AtspiAccessible* application) {
    if (!application) {
        return true;
    }
    AtspiError error;
    AtspiAccessible* owner = atspi_accessible_get_application(accessible, error.out());
    // When the owner cannot be read it is null, which differs from the non-null application, so
    // the answer is false.
    const bool same = owner == application;
    if (owner) {
        g_object_unref(owner);
    }
    return same;
}

// Breadth-first search below the root for a focused, showing element; visits a bounded number.
AtspiAccessible* searchFocused(AtspiAccessible* root, int& budget) {
    // The queue owns one reference for each entry, the root included, and each is released after
    // its visit; the result gets a reference of its own.
    std::deque<AtspiAccessible*> queue{static_cast<AtspiAccessible*>(g_object_ref(root))};
    AtspiAccessible* found = nullptr;
    while (!queue.empty()) {
        AtspiAccessible* current = queue.front();
        queue.pop_front();
        // The budget is shared with the caller's other windows. With 3 left and a root of ten
        // children, the root and two children are examined; the rest are only taken off and
        // released, and later windows find nothing left to spend. A find stops the search in the
        // same way.
        if (!found && budget-- > 0) {
            if (current != root && hasState(current, ATSPI_STATE_FOCUSED)) {
                // A focused element is returned without looking below it. Otherwise only showing
                // elements are descended into, which prunes hidden subtrees; the root is exempt
                // from both checks, so it is never the result itself.
                found = static_cast<AtspiAccessible*>(g_object_ref(current));
            } else if (current == root || hasState(current, ATSPI_STATE_SHOWING)) {
                for (AtspiAccessible* child : childrenOf(current)) {
                    queue.push_back(child);
                }
            }
        }
        g_object_unref(current);
    }
    return found;
}

// Searches the application's windows for the focused element: only its active windows when
// activeOnly, else its active windows first and then the shown ones.
AtspiAccessible* searchApplication(AtspiAccessible* application, int& budget, bool activeOnly) {
    std::vector<AtspiAccessible*> windows = childrenOf(application);
    // Active windows come first so that they get the budget first; the partition is stable, so the
    // application's own order is kept within both groups.
    std::stable_partition(windows.begin(), windows.end(),
                          [](AtspiAccessible* window) { return hasState(window, ATSPI_STATE_ACTIVE); });
    AtspiAccessible* found = nullptr;
    for (AtspiAccessible* window : windows) {
        if (!found && (hasState(window, ATSPI_STATE_ACTIVE) ||
                       (!activeOnly && hasState(window, ATSPI_STATE_SHOWING)))) {
            found = searchFocused(window, budget);
        }
        g_object_unref(window);
    }
    return found;
}

// Whether the top-level window that holds the accessible is the active one.
bool isInActiveWindow(AtspiAccessible* accessible) {
    auto* current = static_cast<AtspiAccessible*>(g_object_ref(accessible));
    bool active = false;
    // The limit ends the climb if the parent links form a loop or a very long chain, and the
    // answer is then false. Each step trades the reference to the child for the one to its parent.
    for (int depth = 0; current && depth < 100; ++depth) {
        AtspiError error;
        AtspiAccessible* parent = atspi_accessible_get_parent(current, error.out());
        AtspiError roleError;
        // For a button in a frame whose parent has the application role, the climb stops at the
        // frame, and the frame's active state decides. A parent that cannot be read also makes the
        // current element count as top-level.
        const bool topLevel =
            !parent || atspi_accessible_get_role(parent, roleError.out()) == ATSPI_ROLE_APPLICATION;
        if (topLevel) {
            active = hasState(current, ATSPI_STATE_ACTIVE);
            if (parent) {
                g_object_unref(parent);
            }
            break;
        }
        g_object_unref(current);
        current = parent;
    }
    g_object_unref(current);
    return active;
}

} // namespace

AtspiAccessible* focusedAccessible(AtspiAccessible* application) {
    startFocusTracking();
    // The remembered element may have lost the focus or belong elsewhere, so it is checked on each
    // use. The active window is asked for only in a desktop-wide search; within a given
    // application, focus in an inactive window counts.
    if (trackedFocus && hasState(trackedFocus, ATSPI_STATE_FOCUSED) && belongsTo(trackedFocus, application) &&
        (application || isInActiveWindow(trackedFocus))) {
        return static_cast<AtspiAccessible*>(g_object_ref(trackedFocus));
    }
    int budget = 5000;
    if (application) {
        return searchApplication(application, budget, false);
    }
    // The focus of the whole desktop is in the active window, and only there: applications keep the
    // focused state of the fields in their inactive windows, and the active window may belong to an
    // application that shows nothing on the bus.
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop) {
        return nullptr;
    }
    AtspiAccessible* found = nullptr;
    // All applications draw on the same budget of 5000 visits, so a large tree searched early
    // leaves less for those after it.
    for (AtspiAccessible* candidate : childrenOf(desktop)) {
        if (!found) {
            found = searchApplication(candidate, budget, true);
        }
        g_object_unref(candidate);
    }
    g_object_unref(desktop);
    return found;
}

void GObjectDeleter::operator()(void* object) const {
    if (object) {
        g_object_unref(object);
    }
}

// An application is looked up by pid on each call, so one that has left the bus gives null. For
// the accessible kind the handle keeps its own reference and the pointer must not be null.
AtspiAccessible* accessibleOf(const AtspiElement& element) {
    switch (element.kind) {
    case AtspiElement::Kind::accessible:
        return static_cast<AtspiAccessible*>(g_object_ref(element.accessible));
    case AtspiElement::Kind::application:
        return findApplication(element.pid);
    case AtspiElement::Kind::systemWide:
        return nullptr;
    }
    return nullptr;
}

std::vector<AtspiAccessible*> windowsOf(AtspiAccessible* application) {
    std::vector<AtspiAccessible*> windows = childrenOf(application);
    std::stable_partition(windows.begin(), windows.end(),
                          [](AtspiAccessible* window) { return hasState(window, ATSPI_STATE_ACTIVE); });
    return windows;
}

void wakeAccessibilityTree(AtspiAccessible* window) {
    AtspiError error;
    if (GHashTable* attributes = atspi_accessible_get_attributes(window, error.out())) {
        g_hash_table_unref(attributes);
    }
}

bool isDocument(int role) {
    return role == ATSPI_ROLE_DOCUMENT_WEB || role == ATSPI_ROLE_DOCUMENT_FRAME ||
           role == ATSPI_ROLE_DOCUMENT_EMAIL;
}

std::optional<QRectF> parentExtents(AtspiAccessible* accessible) {
    AtspiError error;
    // A parent that is missing or has no component interface gives no rectangle. Both references
    // are released on every return path, while the rectangle is copied and freed by hand.
    GObjectPtr<AtspiAccessible> parent(atspi_accessible_get_parent(accessible, error.out()));
    GObjectPtr<AtspiComponent> component(parent ? atspi_accessible_get_component_iface(parent.get())
                                                : nullptr);
    if (!component) {
        return std::nullopt;
    }
    AtspiError extentsError;
    AtspiRect* rect =
        atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_SCREEN, extentsError.out());
    if (!rect) {
        return std::nullopt;
    }
    const QRectF frame(rect->x, rect->y, rect->width, rect->height);
    g_free(rect);
    return frame;
}

AXArray textObjects(const QStringList& names) {
    AXArray array;
    for (const QString& name : names) {
        array.emplace_back(name);
    }
    return array;
}
