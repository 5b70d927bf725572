#pragma once

// The clipboard's plain text, for every subsystem: the pasteboard is the platform's, installed at
// start-up. Main thread only. With no pasteboard installed the clipboard reads as empty and
// writes are logged as failures.

#include "Platform/Pasteboard.h"

#include <QString>
#include <memory>

void setPasteboard(std::shared_ptr<Pasteboard> pasteboard);
Pasteboard* installedPasteboard();

// Replaces the clipboard's whole contents with one plain-text item (also for an empty text).
void setClipboardText(const QString& text);
// The clipboard's plain text, or "" when it holds none.
QString readClipboardText();
