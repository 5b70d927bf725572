/*
 * Writes a whole buffer to a descriptor, looping until no bytes are left, and reports failure as
 * an error number.
 */
#include "Foundation/SystemFileCalls.h"

#include <cerrno>
#include <system_error>
#include <unistd.h>

QString systemErrorText(int errorNumber) {
    return QString::fromStdString(std::generic_category().message(errorNumber));
}

int writeAllBytes(int descriptor, const char* data, std::size_t size, std::optional<off_t> offset) {
    while (size > 0) {
        const ssize_t written =
            offset ? ::pwrite(descriptor, data, size, *offset) : ::write(descriptor, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (written == 0) {
            return EIO;
        }
        data += written;
        size -= std::size_t(written);
        // pwrite does not move the file position, so the offset advances by hand: 100 bytes
        // written at 44 continue at 144.
        if (offset) {
            *offset += written;
        }
    }
    return 0;
}
