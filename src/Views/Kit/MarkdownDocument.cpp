/*
 * Parses Markdown into a cmark tree that the document owns. The parser lives only as long as the
 * constructor runs, while the tree stays in root_ until NodeDeleter frees it. Without the library
 * no tree is made.
 */
#include "Views/Kit/MarkdownDocument.h"

#include "Views/Kit/CmarkLibrary.h"

MarkdownDocument::MarkdownDocument(const QString& markdown) {
    const CmarkLibrary* library = cmarkLibrary();
    if (library == nullptr) {
        return;
    }
    const auto freeParser = [library](cmark_parser* parser) { library->parser_free(parser); };
    const std::unique_ptr<cmark_parser, decltype(freeParser)> parser(library->parser_new(CMARK_OPT_SOURCEPOS),
                                                                     freeParser);
    // Extensions must be attached before any text is fed; one that is not found is left out.
    for (const char* name : {"table", "strikethrough", "tasklist"}) {
        if (cmark_syntax_extension* extension = library->find_syntax_extension(name)) {
            library->parser_attach_syntax_extension(parser.get(), extension);
        }
    }
    const QByteArray text = markdown.toUtf8();
    // The length is in UTF-8 bytes, not characters: "é" counts as 2.
    library->parser_feed(parser.get(), text.constData(), static_cast<size_t>(text.size()));
    root_.reset(library->parser_finish(parser.get()));
}

void MarkdownDocument::NodeDeleter::operator()(cmark_node* node) const {
    // A node exists only if the library loaded, so cmark() has its table here.
    cmark().node_free(node);
}
