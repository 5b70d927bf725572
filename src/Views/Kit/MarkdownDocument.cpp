#include "Views/Kit/MarkdownDocument.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>
#include <mutex>

namespace {

struct ParserDeleter {
    void operator()(cmark_parser* parser) const { cmark_parser_free(parser); }
};

void registerExtensions() {
    static std::once_flag once;
    std::call_once(once, [] { cmark_gfm_core_extensions_ensure_registered(); });
}

} // namespace

void MarkdownDocument::NodeDeleter::operator()(cmark_node* node) const {
    cmark_node_free(node);
}

MarkdownDocument::MarkdownDocument(const QString& markdown) {
    registerExtensions();
    const std::unique_ptr<cmark_parser, ParserDeleter> parser(cmark_parser_new(CMARK_OPT_SOURCEPOS));
    for (const char* name : {"table", "strikethrough", "tasklist"}) {
        if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name)) {
            cmark_parser_attach_syntax_extension(parser.get(), extension);
        }
    }
    const QByteArray text = markdown.toUtf8();
    cmark_parser_feed(parser.get(), text.constData(), static_cast<size_t>(text.size()));
    root_.reset(cmark_parser_finish(parser.get()));
}
