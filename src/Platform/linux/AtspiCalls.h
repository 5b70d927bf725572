#pragma once

// D-Bus method calls to accessible objects that go out together: every call added to a batch is
// sent at once, and the answers are collected afterwards, so that the applications answer them
// back to back instead of one round trip each. Each call is bounded by libatspi's call time-out.
// Accessibility thread only (AtspiThread).

#include "Platform/AxBackend.h"

#include <QRectF>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

typedef struct _AtspiAccessible AtspiAccessible;
typedef struct DBusMessage DBusMessage;
typedef struct DBusMessageIter DBusMessageIter;
typedef struct DBusPendingCall DBusPendingCall;

class AtspiCallBatch {
public:
    AtspiCallBatch() = default;
    ~AtspiCallBatch();
    AtspiCallBatch(const AtspiCallBatch&) = delete;
    AtspiCallBatch& operator=(const AtspiCallBatch&) = delete;

    // Queues a method call without arguments, or with one 32-bit integer argument (twice for two);
    // answers its number.
    std::size_t call(AtspiAccessible* accessible, const char* interface, const char* method);
    std::size_t call(AtspiAccessible* accessible, const char* interface, const char* method,
                     std::vector<int> arguments);
    std::size_t callUnsigned(AtspiAccessible* accessible, const char* interface, const char* method,
                             unsigned argument);
    // Queues the read of a property of an interface.
    std::size_t property(AtspiAccessible* accessible, const char* interface, const char* name);

    // Sends what was queued and waits for every answer.
    void finish();

    // The code of a call that failed; kAXErrorSuccess when it was answered.
    AXError error(std::size_t call) const;
    // The answer's first value; a property's value is unwrapped. Null after a failure.
    DBusMessageIter* reply(std::size_t call);

private:
    struct Call {
        DBusMessage* message = nullptr;
        DBusPendingCall* pending = nullptr;
        DBusMessage* reply = nullptr;
        bool property = false;
        std::unique_ptr<DBusMessageIter> iter;
        std::unique_ptr<DBusMessageIter> inner;
        AXError error = kAXErrorSuccess;
    };
    std::size_t queue(AtspiAccessible* accessible, DBusMessage* message, bool property);

    std::vector<Call> calls_;
};

// Readers of answer values; none when the value is of another type.
namespace AtspiReply {
std::optional<unsigned> unsignedNumber(DBusMessageIter* iter);
std::optional<int> integer(DBusMessageIter* iter);
std::optional<double> number(DBusMessageIter* iter);
std::optional<QString> text(DBusMessageIter* iter);
// An array of texts ("as").
std::optional<QStringList> texts(DBusMessageIter* iter);
// The two words of a state set ("au").
std::optional<unsigned long long> states(DBusMessageIter* iter);
// Four integers in a structure ("(iiii)").
std::optional<QRectF> rectangle(DBusMessageIter* iter);
// The value of one key of a text dictionary ("a{ss}"); an empty text when the key is absent.
std::optional<QString> dictionaryValue(DBusMessageIter* iter, const char* key);
// Object references ("a(so)") as accessibles, new references.
std::optional<std::vector<AtspiAccessible*>> accessibles(DBusMessageIter* iter);
} // namespace AtspiReply
