/*
 * Reduces a recording's text to the one line its row shows and decides whether the row is
 * highlighted. previewText() picks the source; an answer of the language model goes through
 * plainLine(), which parses it as Markdown and lets collectWords() walk the tree. The functions
 * keep no state.
 */
#include "Views/History/RecordingRowRules.h"

#include "Views/Kit/CmarkLibrary.h"
#include "Views/Kit/MarkdownDocument.h"

namespace RecordingRowRules {

namespace {

// The words of a node and its children; each block (paragraph, heading, item, cell) and each
// line break ends with a space.
void collectWords(cmark_node* node, QString& words) {
    const cmark_node_type type = cmark().node_get_type(node);
    if (const char* literal = cmark().node_get_literal(node)) {
        words += QString::fromUtf8(literal);
    }
    for (cmark_node* child = cmark().node_first_child(node); child; child = cmark().node_next(child)) {
        collectWords(child, words);
    }
    const bool block = (type & CMARK_NODE_TYPE_MASK) == CMARK_NODE_TYPE_BLOCK;
    // The space comes after the children, so "# Title" followed by "Some **bold**" gives "Title
    // Some bold " before the final clean-up. Inline nodes such as strong add none, so "**bo**ld"
    // stays one word.
    if (block || type == CMARK_NODE_SOFTBREAK || type == CMARK_NODE_LINEBREAK) {
        words += u' ';
    }
}

} // namespace

QString plainLine(const QString& markdown) {
    const MarkdownDocument document(markdown);
    // Without a parsed tree the line falls back to the raw text, markers included.
    if (!document.root()) {
        return markdown.simplified();
    }
    QString words;
    collectWords(document.root(), words);
    return words.simplified();
}

QString previewText(const RecordingMetadata& metadata) {
    if (metadata.llmResult) {
        return plainLine(*metadata.llmResult);
    }
    // The result is not parsed as Markdown, so its asterisks and hashes stay visible. A result of
    // blanks alone counts as empty.
    const QString result = metadata.result.simplified();
    return result.isEmpty() ? QStringLiteral("No result") : result;
}

// Two null ids compare equal, so a row with a null id is selected while selectedID is null.
bool isSelected(const QUuid& id, const QUuid& selectedID, const QList<QUuid>& selectedIDs) {
    return id == selectedID || selectedIDs.contains(id);
}

} // namespace RecordingRowRules
