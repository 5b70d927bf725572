/*
 * Loads the Markdown extensions library at run time and gives the whole process one table of its
 * functions. load() opens the library and looks up each function, and returns nothing if the
 * library or a single function is missing. cmarkLibrary() runs load() once and keeps the result,
 * failure included, so a failed load is not tried again. cmark() serves callers that already know
 * the load succeeded.
 */
#include "Views/Kit/CmarkLibrary.h"

#include "Foundation/Logging.h"
#include "Foundation/RuntimeLibrary.h"

#include <cassert>
#include <mutex>
#include <optional>

namespace {

// Every function is looked up through the extensions library, which needs the core library.
std::optional<CmarkLibrary> load() {
    const auto library = RuntimeLibrary::open({PARLAVINETTO_CMARK_EXTENSIONS_LIBRARY});
    if (!library) {
        Logging::error({"Markdown: could not load the library:", library.error()});
        return std::nullopt;
    }
    const RuntimeLibrary& cmark = library.value();
    bool complete = true;
    // The unnamed argument is a null pointer that only carries the type, so each result has the
    // signature declared in the library's header. After one miss `complete` stays false, though
    // the other lookups still run.
    const auto function = [&cmark, &complete]<typename Function>(Function, const char* name) {
        const auto found = cmark.function<Function>(name);
        complete = complete && found != nullptr;
        return found;
    };
// For node_next this gives function(decltype(&cmark_node_next){}, "cmark_node_next"). The entries
// below must keep the order of the struct's fields, because they are matched by position.
#define PARLAVINETTO_CMARK(name) function(decltype(&cmark_##name){}, "cmark_" #name)
    CmarkLibrary functions{
        PARLAVINETTO_CMARK(gfm_core_extensions_ensure_registered),
        PARLAVINETTO_CMARK(gfm_extensions_get_table_row_is_header),
        PARLAVINETTO_CMARK(find_syntax_extension),
        PARLAVINETTO_CMARK(parser_new),
        PARLAVINETTO_CMARK(parser_attach_syntax_extension),
        PARLAVINETTO_CMARK(parser_feed),
        PARLAVINETTO_CMARK(parser_finish),
        PARLAVINETTO_CMARK(parser_free),
        PARLAVINETTO_CMARK(node_free),
        PARLAVINETTO_CMARK(node_first_child),
        PARLAVINETTO_CMARK(node_next),
        PARLAVINETTO_CMARK(node_parent),
        PARLAVINETTO_CMARK(node_get_type),
        PARLAVINETTO_CMARK(node_get_type_string),
        PARLAVINETTO_CMARK(node_get_literal),
        PARLAVINETTO_CMARK(node_get_url),
        PARLAVINETTO_CMARK(node_get_list_type),
        PARLAVINETTO_CMARK(node_get_heading_level),
    };
#undef PARLAVINETTO_CMARK
    if (!complete) {
        Logging::error({"Markdown: the library lacks functions this program uses"});
        return std::nullopt;
    }
    // find_syntax_extension() finds the table, strikethrough and task list extensions only after
    // this registration.
    functions.gfm_core_extensions_ensure_registered();
    return functions;
}

} // namespace

const CmarkLibrary* cmarkLibrary() {
    static std::once_flag once;
    static std::optional<CmarkLibrary> loaded;
    std::call_once(once, [] { loaded = load(); });
    return loaded ? &*loaded : nullptr;
}

const CmarkLibrary& cmark() {
    const CmarkLibrary* library = cmarkLibrary();
    assert(library != nullptr);
    return *library;
}
