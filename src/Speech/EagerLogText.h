#pragma once

// Numbers in the streaming transcriber's log lines: the shortest decimal text that reads back
// as the same value, always with a fraction ("0.0", "3.52").

#include <QString>
#include <functional>

QString shortestDecimal(float value);
QString shortestDecimal(double value);

// Runs `work` on the main thread and waits for it; at once when called there.
void runOnMainAndWait(const std::function<void()>& work);
