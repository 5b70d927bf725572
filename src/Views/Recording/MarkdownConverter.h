#pragma once

// Turns Markdown (with tables, strikethrough and task lists) into the small, fixed set of HTML
// tags the recording window's text view shows: bold and italic tags, a strike tag, tables whose
// header cells are bold data cells, no paragraph tags inside lists, line breaks around headings
// and after lists. Inline code, hard breaks and rules are shown; raw HTML in the text comes out
// as escaped text, never as markup. Any text converts; no state is kept between calls, so it
// runs on any thread.

#include <QString>

namespace MarkdownConverter {

// `lineBreaks`: a line break goes before every heading that follows other content.
QString convert(const QString& markdown, bool lineBreaks);
// The text with "&", "<" and ">" (and, with `inAttribute`, '"') written as character references.
QString escape(const QString& text, bool inAttribute = false);

} // namespace MarkdownConverter
