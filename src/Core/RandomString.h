#pragma once

// A text of `length` characters, each drawn independently from "ABCDEFGHIJKLMNOPQRSTUVWXYZ" with the
// system's random generator. Safe from any thread.

#include <QString>

QString randomString(int length);
