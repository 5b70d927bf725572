#pragma once

// The Markdown library (cmark-gfm and its extensions), loaded by the first document a window
// shows: a program that only sits in the tray never maps it. The functions keep the library's
// names without the "cmark_" prefix.

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

struct CmarkLibrary {
    decltype(&cmark_gfm_core_extensions_ensure_registered) gfm_core_extensions_ensure_registered;
    decltype(&cmark_gfm_extensions_get_table_row_is_header) gfm_extensions_get_table_row_is_header;
    decltype(&cmark_find_syntax_extension) find_syntax_extension;
    decltype(&cmark_parser_new) parser_new;
    decltype(&cmark_parser_attach_syntax_extension) parser_attach_syntax_extension;
    decltype(&cmark_parser_feed) parser_feed;
    decltype(&cmark_parser_finish) parser_finish;
    decltype(&cmark_parser_free) parser_free;
    decltype(&cmark_node_free) node_free;
    decltype(&cmark_node_first_child) node_first_child;
    decltype(&cmark_node_next) node_next;
    decltype(&cmark_node_parent) node_parent;
    decltype(&cmark_node_get_type) node_get_type;
    decltype(&cmark_node_get_type_string) node_get_type_string;
    decltype(&cmark_node_get_literal) node_get_literal;
    decltype(&cmark_node_get_url) node_get_url;
    decltype(&cmark_node_get_list_type) node_get_list_type;
    decltype(&cmark_node_get_heading_level) node_get_heading_level;
};

// The loaded library, or null (with the reason logged once) when it cannot be loaded. Any thread.
const CmarkLibrary* cmarkLibrary();

// The loaded library, for code that walks a document: a document has a tree only when it loaded.
const CmarkLibrary& cmark();
