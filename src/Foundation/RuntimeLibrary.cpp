/*
 * Opens the first shared library that loads from a list of names and looks up addresses in it; the
 * handle is never closed.
 */
#include "Foundation/RuntimeLibrary.h"

#include <QStringList>
#include <dlfcn.h>

Result<RuntimeLibrary, QString> RuntimeLibrary::open(std::initializer_list<QByteArray> names) {
    QStringList failures;
    for (const QByteArray& name : names) {
        if (void* handle = dlopen(name.constData(), RTLD_NOW | RTLD_LOCAL)) {
            return RuntimeLibrary(handle);
        }
        // dlerror describes the latest failure, so it is read before the next attempt.
        failures << QString::fromLocal8Bit(dlerror());
    }
    return fail(failures.join(QStringLiteral("; ")));
}

void* RuntimeLibrary::address(const char* name) const {
    return dlsym(handle_, name);
}
