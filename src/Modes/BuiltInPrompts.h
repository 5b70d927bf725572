#pragma once

// The prompts that ship with the application, and the two instruction texts of the Parla prompt.
// Each is built once, on first use (thread-safe), and shared read-only afterwards: reading one
// twice gives the same texts and the same example ids.

#include "Modes/Prompt.h"

#include <vector>

const Prompt& generalPrompt();
const Prompt& emailPrompt();
const Prompt& notePrompt();
const Prompt& workPrompt();
const Prompt& markdownPrompt();
// The frame of the Parla mode: placeholders for the application context, the selection, the
// clipboard, the user's message and the instructions, which prompt assembly fills.
const Prompt& parlaPrompt();

// General, Email, Markdown Document, Work, Note and Custom, in this order.
const std::vector<Prompt>& builtInPrompts();

// Used when neither copied nor selected text was captured.
const QString& parlaReformatInstructions();
// Used when copied or selected text was captured.
const QString& parlaModifyInstructions();
