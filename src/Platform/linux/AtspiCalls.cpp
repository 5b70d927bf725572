/*
 * Sends D-Bus method calls to accessible objects without waiting between them, then collects and
 * decodes the answers. Each call becomes a message, goes to the connection at once and stays in
 * the batch as an entry whose index is the caller's handle. finish() has to run before results are
 * read: it blocks on the entries in turn, maps failures to AXError codes and sets an iterator on
 * the first value. The AtspiReply readers take that iterator and check the D-Bus type before
 * reading. Iterators point into replies the batch owns, so decoding must be done before the batch
 * is destroyed.
 */
#include "Platform/linux/AtspiCalls.h"

#include "Platform/linux/AtspiThread.h"
#include "Platform/linux/AtspiVocabulary.h"

#include <atspi/atspi.h>
#include <dbus/dbus.h>

// libatspi's conversion of an object reference ("(so)") into its accessible, the one all its own
// calls that answer an accessible use. The library exports it without declaring it in its headers.
extern "C" AtspiAccessible* _atspi_dbus_consume_accessible(DBusMessageIter* iter);

namespace {

const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";

// The address is the application's bus name plus the object's path. Without them there is nowhere
// to send to, and queue() turns the null from here into kAXErrorInvalidUIElement.
DBusMessage* newCall(AtspiAccessible* accessible, const char* interface, const char* method) {
    if (!accessible || !accessible->parent.app || !accessible->parent.app->bus_name ||
        !accessible->parent.path) {
        return nullptr;
    }
    return dbus_message_new_method_call(accessible->parent.app->bus_name, accessible->parent.path, interface,
                                        method);
}

DBusConnection* connectionOf(AtspiAccessible* accessible) {
    return accessible && accessible->parent.app ? accessible->parent.app->bus : nullptr;
}

} // namespace

AtspiCallBatch::~AtspiCallBatch() {
    for (Call& call : calls_) {
        if (call.pending) {
            dbus_pending_call_cancel(call.pending);
            dbus_pending_call_unref(call.pending);
        }
        if (call.message) {
            dbus_message_unref(call.message);
        }
        if (call.reply) {
            dbus_message_unref(call.reply);
        }
    }
}

// Takes over the caller's reference to the message, which may be null. A call that cannot be sent
// still gets an entry, with its error already set, so that numbers stay equal to positions: if the
// second of three calls fails here, the third is still number 2.
std::size_t AtspiCallBatch::queue(AtspiAccessible* accessible, DBusMessage* message, bool property) {
    Call call;
    call.property = property;
    DBusConnection* connection = connectionOf(accessible);
    // libdbus can report success and still leave the pending call null when the connection is
    // already closed, so the pointer is tested as well as the result.
    if (!message || !connection ||
        !dbus_connection_send_with_reply(connection, message, &call.pending, AtspiThread::callTimeoutMs) ||
        !call.pending) {
        call.error = kAXErrorInvalidUIElement;
    }
    if (message) {
        dbus_message_unref(message);
    }
    calls_.push_back(std::move(call));
    return calls_.size() - 1;
}

std::size_t AtspiCallBatch::call(AtspiAccessible* accessible, const char* interface, const char* method) {
    return queue(accessible, newCall(accessible, interface, method), false);
}

std::size_t AtspiCallBatch::call(AtspiAccessible* accessible, const char* interface, const char* method,
                                 std::vector<int> arguments) {
    DBusMessage* message = newCall(accessible, interface, method);
    // Each number is appended as a separate INT32 in vector order, so {3, 7} gives the signature
    // "ii" and not an array.
    for (int& argument : arguments) {
        if (message) {
            dbus_int32_t value = argument;
            dbus_message_append_args(message, DBUS_TYPE_INT32, &value, DBUS_TYPE_INVALID);
        }
    }
    return queue(accessible, message, false);
}

std::size_t AtspiCallBatch::callUnsigned(AtspiAccessible* accessible, const char* interface,
                                         const char* method, unsigned argument) {
    DBusMessage* message = newCall(accessible, interface, method);
    if (message) {
        dbus_uint32_t value = argument;
        dbus_message_append_args(message, DBUS_TYPE_UINT32, &value, DBUS_TYPE_INVALID);
    }
    return queue(accessible, message, false);
}

std::size_t AtspiCallBatch::property(AtspiAccessible* accessible, const char* interface, const char* name) {
    DBusMessage* message = newCall(accessible, kPropertiesInterface, "Get");
    if (message) {
        dbus_message_append_args(message, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name,
                                 DBUS_TYPE_INVALID);
    }
    return queue(accessible, message, true);
}

// Waits in queue order; an answer to a later call that arrives meanwhile is kept with its own
// pending call, so the order of arrival does not matter. A second finish() passes over entries
// already collected, because their pending is null by then.
void AtspiCallBatch::finish() {
    for (Call& call : calls_) {
        if (!call.pending) {
            continue;
        }
        // A time-out ends the block too: libdbus then supplies an error message as the reply,
        // which takes the error branch below.
        dbus_pending_call_block(call.pending);
        call.reply = dbus_pending_call_steal_reply(call.pending);
        dbus_pending_call_unref(call.pending);
        call.pending = nullptr;
        if (!call.reply) {
            call.error = kAXErrorCannotComplete;
            continue;
        }
        if (dbus_message_get_type(call.reply) == DBUS_MESSAGE_TYPE_ERROR) {
            DBusError error;
            dbus_error_init(&error);
            dbus_set_error_from_message(&error, call.reply);
            const QString message = QString::fromUtf8(error.message ? error.message : "");
            const QString name = QString::fromUtf8(error.name ? error.name : "");
            dbus_error_free(&error);
            call.error = axErrorForAtspiMessage(message + u' ' + name);
            continue;
        }
        call.iter = std::make_unique<DBusMessageIter>();
        // False when the answer carries no values, so a method that returns nothing ends up as
        // kAXErrorFailure.
        if (!dbus_message_iter_init(call.reply, call.iter.get())) {
            call.error = kAXErrorFailure;
            continue;
        }
        if (call.property) {
            if (dbus_message_iter_get_arg_type(call.iter.get()) != DBUS_TYPE_VARIANT) {
                call.error = kAXErrorFailure;
                continue;
            }
            // Steps inside the variant, so that reply() hands the readers the value itself, for
            // example an INT32 rather than the VARIANT around it.
            call.inner = std::make_unique<DBusMessageIter>();
            dbus_message_iter_recurse(call.iter.get(), call.inner.get());
        }
    }
}

// A call that was sent but not yet collected by finish() also reads as kAXErrorSuccess; a number
// outside the batch reads as kAXErrorFailure.
AXError AtspiCallBatch::error(std::size_t call) const {
    return call < calls_.size() ? calls_[call].error : kAXErrorFailure;
}

DBusMessageIter* AtspiCallBatch::reply(std::size_t call) {
    if (call >= calls_.size() || calls_[call].error != kAXErrorSuccess || !calls_[call].iter) {
        return nullptr;
    }
    return calls_[call].property ? calls_[call].inner.get() : calls_[call].iter.get();
}

namespace AtspiReply {

namespace {
// T must be the C type libdbus stores for the given D-Bus type, since get_basic writes through the
// pointer without knowing T. For a string it stores a pointer into the message, which is why
// text() makes a copy.
template <typename T> std::optional<T> basic(DBusMessageIter* iter, int type) {
    if (!iter || dbus_message_iter_get_arg_type(iter) != type) {
        return std::nullopt;
    }
    T value{};
    dbus_message_iter_get_basic(iter, &value);
    return value;
}
} // namespace

std::optional<unsigned> unsignedNumber(DBusMessageIter* iter) {
    const auto value = basic<dbus_uint32_t>(iter, DBUS_TYPE_UINT32);
    return value ? std::optional<unsigned>(*value) : std::nullopt;
}

std::optional<int> integer(DBusMessageIter* iter) {
    const auto value = basic<dbus_int32_t>(iter, DBUS_TYPE_INT32);
    return value ? std::optional<int>(*value) : std::nullopt;
}

std::optional<double> number(DBusMessageIter* iter) {
    return basic<double>(iter, DBUS_TYPE_DOUBLE);
}

std::optional<QString> text(DBusMessageIter* iter) {
    const auto value = basic<const char*>(iter, DBUS_TYPE_STRING);
    return value ? std::optional<QString>(QString::fromUtf8(*value)) : std::nullopt;
}

// An empty array gives an empty list, not none. The loop ends at the first entry that is not a
// string; past the last element the type is invalid, which text() answers with none.
std::optional<QStringList> texts(DBusMessageIter* iter) {
    if (!iter || dbus_message_iter_get_arg_type(iter) != DBUS_TYPE_ARRAY) {
        return std::nullopt;
    }
    DBusMessageIter entries;
    dbus_message_iter_recurse(iter, &entries);
    QStringList list;
    while (const auto entry = text(&entries)) {
        list.append(*entry);
        dbus_message_iter_next(&entries);
    }
    return list;
}

std::optional<unsigned long long> states(DBusMessageIter* iter) {
    if (!iter || dbus_message_iter_get_arg_type(iter) != DBUS_TYPE_ARRAY) {
        return std::nullopt;
    }
    DBusMessageIter words;
    dbus_message_iter_recurse(iter, &words);
    unsigned long long bits = 0;
    // The first word fills bits 0 to 31 and the second bits 32 to 63: words 5 and 1 give 5 + 2^32
    // = 4294967301. Each word is widened before the shift, as shifting a 32-bit value by 32 is
    // undefined. A missing second word leaves the upper half zero.
    for (int shift = 0; shift < 64; shift += 32) {
        const auto word = unsignedNumber(&words);
        if (!word) {
            break;
        }
        bits |= static_cast<unsigned long long>(*word) << shift;
        dbus_message_iter_next(&words);
    }
    return bits;
}

std::optional<QRectF> rectangle(DBusMessageIter* iter) {
    if (!iter || dbus_message_iter_get_arg_type(iter) != DBUS_TYPE_STRUCT) {
        return std::nullopt;
    }
    DBusMessageIter fields;
    dbus_message_iter_recurse(iter, &fields);
    int values[4];
    for (int& value : values) {
        const auto field = integer(&fields);
        if (!field) {
            return std::nullopt;
        }
        value = *field;
        dbus_message_iter_next(&fields);
    }
    return QRectF(values[0], values[1], values[2], values[3]);
}

std::optional<QString> dictionaryValue(DBusMessageIter* iter, const char* key) {
    if (!iter || dbus_message_iter_get_arg_type(iter) != DBUS_TYPE_ARRAY) {
        return std::nullopt;
    }
    DBusMessageIter entries;
    dbus_message_iter_recurse(iter, &entries);
    while (dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY) {
        DBusMessageIter entry;
        dbus_message_iter_recurse(&entries, &entry);
        const auto name = basic<const char*>(&entry, DBUS_TYPE_STRING);
        // Moves from the key to the value of the same entry. The key pointer in name stays valid,
        // as it points into the message.
        dbus_message_iter_next(&entry);
        if (name && qstrcmp(*name, key) == 0) {
            return text(&entry).value_or(QString());
        }
        dbus_message_iter_next(&entries);
    }
    return QString();
}

std::optional<std::vector<AtspiAccessible*>> accessibles(DBusMessageIter* iter) {
    if (!iter || dbus_message_iter_get_arg_type(iter) != DBUS_TYPE_ARRAY) {
        return std::nullopt;
    }
    DBusMessageIter entries;
    dbus_message_iter_recurse(iter, &entries);
    std::vector<AtspiAccessible*> list;
    while (dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_STRUCT) {
        // The conversion works on a copy, so that this loop alone moves entries, one step per
        // element. References that convert to null are left out, so the list can be shorter than
        // the array.
        DBusMessageIter entry = entries;
        if (AtspiAccessible* accessible = _atspi_dbus_consume_accessible(&entry)) {
            list.push_back(accessible);
        }
        dbus_message_iter_next(&entries);
    }
    return list;
}

} // namespace AtspiReply
