/*
 * Walks a parsed Markdown tree depth first and builds one HTML string from it. convert() parses
 * the text and hands the root to a Converter; visit() turns a node into markup and goes back into
 * joined() or visitChildren() for what lies beneath it. Text and link targets from the source pass
 * through escape() on their way, so the tags in the output are those written here. The cmark
 * functions are reached through the object cmark() returns.
 */
#include "Views/Recording/MarkdownConverter.h"

#include "Views/Kit/CmarkLibrary.h"
#include "Views/Kit/MarkdownDocument.h"

namespace {

// A null literal becomes an empty string, so callers can escape or trim the result without a
// check.
QString literal(cmark_node* node) {
    const char* text = cmark().node_get_literal(node);
    return text ? QString::fromUtf8(text) : QString();
}

bool isList(cmark_node* node) {
    return node && cmark().node_get_type(node) == CMARK_NODE_LIST;
}

// Climbs to the root, so a paragraph counts as inside a list at any depth, for example in a quote
// within an item.
bool hasListAncestor(cmark_node* node) {
    for (cmark_node* parent = cmark().node_parent(node); parent; parent = cmark().node_parent(parent)) {
        if (isList(parent)) {
            return true;
        }
    }
    return false;
}

class Converter {
public:
    explicit Converter(bool lineBreaks) : lineBreaks_(lineBreaks) {}

    QString visit(cmark_node* node) const {
        const cmark_node_type type = cmark().node_get_type(node);
        switch (type) {
        case CMARK_NODE_PARAGRAPH:
            return hasListAncestor(node) ? joined(node)
                                         : QStringLiteral("<p>") + joined(node) + QStringLiteral("</p>");
        case CMARK_NODE_HEADING: {
            const QString level = QString::number(cmark().node_get_heading_level(node));
            return QStringLiteral("<h") + level + QStringLiteral(">") + joined(node) + QStringLiteral("</h") +
                   level + QStringLiteral(">");
        }
        case CMARK_NODE_TEXT: {
            QString text = literal(node);
            // An empty task box at the start is dropped with its space: "[] Buy milk" becomes "Buy
            // milk". The test looks at each text node, inside a list or not.
            if (text.startsWith(QStringLiteral("[] "))) {
                text.remove(0, 3);
            }
            return MarkdownConverter::escape(text);
        }
        // A plain line end in the source breaks the line too, where standard Markdown would let it
        // flow on as a space.
        case CMARK_NODE_SOFTBREAK:
        case CMARK_NODE_LINEBREAK:
            return QStringLiteral("<br>");
        case CMARK_NODE_EMPH:
            return QStringLiteral("<i>") + joined(node) + QStringLiteral("</i>");
        case CMARK_NODE_STRONG:
            return QStringLiteral("<b>") + joined(node) + QStringLiteral("</b>");
        case CMARK_NODE_CODE:
            return QStringLiteral("<code>") + MarkdownConverter::escape(literal(node)) +
                   QStringLiteral("</code>");
        case CMARK_NODE_CODE_BLOCK:
            return QStringLiteral("<pre>") + MarkdownConverter::escape(literal(node)) +
                   QStringLiteral("</pre>");
        case CMARK_NODE_HTML_INLINE:
            return MarkdownConverter::escape(literal(node));
        case CMARK_NODE_HTML_BLOCK:
            // The literal of a block includes its line end, which trimmed() takes off.
            return QStringLiteral("<p>") + MarkdownConverter::escape(literal(node).trimmed()) +
                   QStringLiteral("</p>");
        case CMARK_NODE_THEMATIC_BREAK:
            return QStringLiteral("<hr>");
        case CMARK_NODE_LIST: {
            const bool ordered = cmark().node_get_list_type(node) == CMARK_ORDERED_LIST;
            return (ordered ? QStringLiteral("<ol>") : QStringLiteral("<ul>")) + joined(node) +
                   (ordered ? QStringLiteral("</ol>") : QStringLiteral("</ul>"));
        }
        case CMARK_NODE_ITEM:
            return QStringLiteral("<li>") + joined(node) + QStringLiteral("</li>");
        case CMARK_NODE_LINK: {
            const char* url = cmark().node_get_url(node);
            // The address stands between double quotes, so a quote within it must be escaped or it
            // would end the attribute. A null or empty address becomes "#".
            const QString destination =
                url && *url ? MarkdownConverter::escape(QString::fromUtf8(url), true) : QStringLiteral("#");
            return QStringLiteral("<a href=\"") + destination + QStringLiteral("\">") + joined(node) +
                   QStringLiteral("</a>");
        }
        default:
            break;
        }
        // Extension node types get their numbers at run time and can't be case labels, so they are
        // told apart by their type name.
        const QString extensionType = QString::fromUtf8(cmark().node_get_type_string(node));
        if (extensionType == u"strikethrough") {
            return QStringLiteral("<strike>") + joined(node) + QStringLiteral("</strike>");
        }
        if (extensionType == u"table") {
            const QString rows = joined(node);
            return QStringLiteral("<table>") +
                   (rows.isEmpty() ? QString()
                                   : QStringLiteral("<tbody>") + rows + QStringLiteral("</tbody>")) +
                   QStringLiteral("</table>");
        }
        if (extensionType == u"table_row" || extensionType == u"table_header") {
            const bool header = cmark().gfm_extensions_get_table_row_is_header(node) != 0;
            QString html = QStringLiteral("<tr>");
            for (cmark_node* cell = cmark().node_first_child(node); cell; cell = cmark().node_next(cell)) {
                // The cells are walked here and not through visit(), because being a header is a
                // property of the row.
                html += header ? QStringLiteral("<td><b>") + visitChildren(cell) + QStringLiteral("</b></td>")
                               : QStringLiteral("<td>") + visitChildren(cell) + QStringLiteral("</td>");
            }
            return html + QStringLiteral("</tr>");
        }
        // Types without a case, such as block quotes, add no tags of their own, but their content
        // still shows.
        return visitChildren(node);
    }

    // The children's HTML, with a break before a heading that follows content and after a list.
    QString visitChildren(cmark_node* node) const {
        QString html;
        for (cmark_node* child = cmark().node_first_child(node); child; child = cmark().node_next(child)) {
            // A heading that comes first finds the string empty and gets no break; one after a
            // paragraph does.
            if (lineBreaks_ && cmark().node_get_type(child) == CMARK_NODE_HEADING && !html.isEmpty()) {
                html += QStringLiteral("<br>");
            }
            html += visit(child);
            if (isList(child)) {
                html += QStringLiteral("<br>");
            }
        }
        return html;
    }

private:
    // Plain concatenation, without the breaks visitChildren() adds. List items come this way, so a
    // list nested directly in an item has no break after it.
    QString joined(cmark_node* node) const {
        QString html;
        for (cmark_node* child = cmark().node_first_child(node); child; child = cmark().node_next(child)) {
            html += visit(child);
        }
        return html;
    }

    bool lineBreaks_;
};

} // namespace

// One pass over the characters, so the "&" of a reference just written is not escaped a second
// time: "a<b" gives "a&lt;b".
QString MarkdownConverter::escape(const QString& text, bool inAttribute) {
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar character : text) {
        if (character == u'&') {
            escaped += QStringLiteral("&amp;");
        } else if (character == u'<') {
            escaped += QStringLiteral("&lt;");
        } else if (character == u'>') {
            escaped += QStringLiteral("&gt;");
        } else if (inAttribute && character == u'"') {
            escaped += QStringLiteral("&quot;");
        } else {
            escaped += character;
        }
    }
    return escaped;
}

QString MarkdownConverter::convert(const QString& markdown, bool lineBreaks) {
    // The local document lives until the walk over its nodes is done. Without a root the result is
    // empty.
    const MarkdownDocument document(markdown);
    return document.root() ? Converter(lineBreaks).visitChildren(document.root()) : QString();
}
