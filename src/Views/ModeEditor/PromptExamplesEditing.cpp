/*
 * Changes a mode's list of prompt examples in memory and builds the short label of a collapsed
 * one. Examples are looked up by id rather than position, because insertions at the front shift
 * the others. Nothing is saved here.
 */
#include "Views/ModeEditor/PromptExamplesEditing.h"

#include <QTextBoundaryFinder>
#include <algorithm>

namespace PromptExamplesEditing {

namespace {

std::vector<PromptExample>::iterator findExample(Mode& mode, const QUuid& id) {
    return std::find_if(mode.promptExamples.begin(), mode.promptExamples.end(),
                        [&id](const PromptExample& example) { return example.id == id; });
}

} // namespace

void addExample(Mode& mode) {
    mode.promptExamples.insert(mode.promptExamples.begin(), PromptExample());
}

bool duplicateExample(Mode& mode, const QUuid& id) {
    const auto source = findExample(mode, id);
    if (source == mode.promptExamples.end()) {
        return false;
    }
    // The copy is built before the insertion, which invalidates `source`; it takes the two texts
    // but not the id.
    PromptExample copy(source->input, source->output);
    mode.promptExamples.insert(mode.promptExamples.begin(), std::move(copy));
    return true;
}

void deleteExample(Mode& mode, const QUuid& id) {
    std::erase_if(mode.promptExamples, [&id](const PromptExample& example) { return example.id == id; });
}

bool setExampleTexts(Mode& mode, const QUuid& id, const QString& input, const QString& output) {
    const auto example = findExample(mode, id);
    if (example == mode.promptExamples.end()) {
        return false;
    }
    example->input = input;
    example->output = output;
    return true;
}

QString preview(const QString& input) {
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, input);
    qsizetype end = 0;
    // Steps by grapheme, so an emoji of several code units counts once and is not cut in half.
    // With 60 plain letters `end` stops at 50 and the ellipsis follows; with exactly 50 it equals
    // the size and none is added. A shorter or empty input runs out of boundaries and is shown
    // whole.
    for (int count = 0; count < previewLength; ++count) {
        const qsizetype next = characters.toNextBoundary();
        if (next < 0) {
            end = input.size();
            break;
        }
        end = next;
    }
    QString shown = input.left(end);
    if (end < input.size()) {
        shown.append(u'\u2026');
    }
    for (QChar& character : shown) {
        if (character == u'\n' || character == u'\r' || character == u'\t' ||
            character == QChar::LineSeparator || character == QChar::ParagraphSeparator) {
            character = u' ';
        }
    }
    return shown;
}

} // namespace PromptExamplesEditing
