/*
 * Lists the X server's layout groups as input sources and lets each one be selected. readSources()
 * joins the group names with the layout and variant lists of the root window by position, and
 * currentKeyboardInputSource() picks from that result by the active group's number. The connection
 * and its mutex live in a shared Session, which the sources refer to weakly, so a source may
 * outlive the object that made it.
 */
#include "Platform/linux/XkbInputSources.h"

#include "Platform/linux/XkbGroups.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// The layouts and variants of the root window's "_XKB_RULES_NAMES" (rules, model, layouts,
// variants, options, each ended by a NUL); empty lists when the property is missing.
struct RulesNames {
    QStringList layouts;
    QStringList variants;
};

RulesNames readRulesNames(Display* display) {
    RulesNames names;
    // True asks only for an atom that already exists; if no client ever created it, the property
    // cannot be there either.
    const Atom property = XInternAtom(display, "_XKB_RULES_NAMES", True);
    if (property == None) {
        return names;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, so up to 4096 bytes are read.
    if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 1024, False, XA_STRING, &type,
                           &format, &count, &remaining, &data) != Success ||
        data == nullptr) {
        return names;
    }
    const QList<QByteArray> fields =
        QByteArray(reinterpret_cast<const char*>(data), qsizetype(count)).split('\0');
    XFree(data);
    // Layouts and variants are matched by position. Layouts "us,de" with variants ",nodeadkeys"
    // give group 0 no variant and group 1 "nodeadkeys".
    if (fields.size() > 3) {
        names.layouts = QString::fromUtf8(fields[2]).split(u',');
        names.variants = QString::fromUtf8(fields[3]).split(u',');
    }
    return names;
}

} // namespace

std::shared_ptr<XkbInputSources> XkbInputSources::create() {
    auto connection = X11Connection::open();
    if (!connection) {
        return nullptr;
    }
    return std::shared_ptr<XkbInputSources>(new XkbInputSources(std::move(connection)));
}

XkbInputSources::XkbInputSources(std::unique_ptr<X11Connection> connection)
    : session_(std::make_shared<Session>()) {
    session_->connection = std::move(connection);
}

std::vector<InputSource> XkbInputSources::readSources() {
    Display* display = session_->connection->display();
    const QStringList groupNames = XkbGroups::names(display);
    const RulesNames rules = readRulesNames(display);
    std::vector<InputSource> sources;
    for (int group = 0; group < groupNames.size(); ++group) {
        // value() gives an empty string past the end of a list, so having more groups than layouts
        // is not an out-of-range access. In the example above, group 1 gets the id
        // "xkb:de(nodeadkeys)".
        QString id = QStringLiteral("xkb:") + rules.layouts.value(group);
        if (const QString variant = rules.variants.value(group); !variant.isEmpty()) {
            id += u'(' + variant + u')';
        }
        const QVariantMap properties{
            {InputSource::idProperty, id},
            {InputSource::nameProperty, groupNames[group]},
            {InputSource::categoryProperty, QStringLiteral("KeyboardLayout")},
            {InputSource::selectCapableProperty, true},
        };
        const std::weak_ptr<Session> weakSession = session_;
        sources.emplace_back(properties, [weakSession, group] {
            // Locking the weak pointer keeps the connection alive for the length of the selection;
            // -1 reports that it is gone.
            const auto session = weakSession.lock();
            if (!session) {
                return -1;
            }
            // The same mutex is held while sources are read, and it is not recursive, so a source
            // must not be selected from code that holds it.
            const std::lock_guard lock(session->mutex);
            if (!XkbLockGroup(session->connection->display(), XkbUseCoreKbd, unsigned(group))) {
                return -1;
            }
            // XkbLockGroup only tells that the request was sent; the round trip brings back any
            // error from the server.
            return session->connection->sync();
        });
    }
    return sources;
}

std::optional<std::vector<InputSource>> XkbInputSources::inputSources() {
    const std::lock_guard lock(session_->mutex);
    std::vector<InputSource> sources = readSources();
    if (sources.empty()) {
        return std::nullopt;
    }
    return sources;
}

std::optional<InputSource> XkbInputSources::currentKeyboardInputSource() {
    const std::lock_guard lock(session_->mutex);
    std::vector<InputSource> sources = readSources();
    const auto group = XkbGroups::current(session_->connection->display());
    // The names and the active group come from separate requests, so the group may lie past the
    // list that was just read.
    if (!group || std::size_t(*group) >= sources.size()) {
        return std::nullopt;
    }
    return sources[std::size_t(*group)];
}
