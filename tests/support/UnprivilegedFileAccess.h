#pragma once

// Lets permission bits apply to the calling thread's file access, also when the tests run as
// root (as in the test session): the folder is handed to the user "nobody" and the thread's file
// system identity becomes that user until the object goes away. As an ordinary user it changes
// nothing. Make the files unreadable (chmod) after constructing it.

#include <QString>
#include <sys/types.h>

class UnprivilegedFileAccess {
public:
    explicit UnprivilegedFileAccess(const QString& folder);
    ~UnprivilegedFileAccess();
    UnprivilegedFileAccess(const UnprivilegedFileAccess&) = delete;
    UnprivilegedFileAccess& operator=(const UnprivilegedFileAccess&) = delete;

private:
    bool switched_ = false;
    uid_t previous_ = 0;
};
