#pragma once

// The rules of the prompt's examples as the prompt editor changes them: new and duplicated
// examples go to the front of the list with an id of their own, a deletion removes the example
// with that id, and a collapsed example is named by the start of its input on one line.

#include "Modes/Mode.h"

#include <QString>
#include <QUuid>

namespace PromptExamplesEditing {

// How many characters (as a reader counts them) of the input a collapsed example shows.
constexpr int previewLength = 50;

void addExample(Mode& mode);
// False when the mode has no example with that id.
bool duplicateExample(Mode& mode, const QUuid& id);
void deleteExample(Mode& mode, const QUuid& id);
// Sets the texts of the example with that id; false when there is none.
bool setExampleTexts(Mode& mode, const QUuid& id, const QString& input, const QString& output);

// The first `previewLength` characters of the input, line breaks shown as spaces, followed by an
// ellipsis when the input goes on.
QString preview(const QString& input);

} // namespace PromptExamplesEditing
