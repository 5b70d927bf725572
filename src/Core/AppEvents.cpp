/*
 * Forwards posting and observing to the default notification center; the two observing calls
 * differ in who holds the registration.
 */
#include "Core/AppEvents.h"

void postNotification(const EventName& name, const QVariant& object) {
    NotificationCenter::defaultCenter().post(name, object);
}

void observeNotification(const EventName& name, EventHandler handler) {
    // Releasing the returned observation keeps its destructor from ending the registration at the
    // end of this statement.
    NotificationCenter::defaultCenter().addObserver(name, std::move(handler)).release();
}

Observation observeNotificationScoped(const EventName& name, EventHandler handler) {
    return NotificationCenter::defaultCenter().addObserver(name, std::move(handler));
}
