#pragma once

// A Markdown text parsed once, with the tables, strikethrough and task lists of the extended
// syntax, as the tree the library builds; the tree is freed with the document. Any text parses.
// No state is shared between documents, so they are made and read on any thread.

#include <QString>
#include <memory>

struct cmark_node;

class MarkdownDocument {
public:
    explicit MarkdownDocument(const QString& markdown);

    // The document's root node; null when the library could not be loaded or could not allocate it.
    cmark_node* root() const { return root_.get(); }

private:
    struct NodeDeleter {
        void operator()(cmark_node* node) const;
    };
    std::unique_ptr<cmark_node, NodeDeleter> root_;
};
