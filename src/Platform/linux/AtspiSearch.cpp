/*
 * Finds elements below an accessible, either by the keys of a search query or as the children on
 * screen. A query is read into a SearchParameter, its keys become roles, and matches sends them to
 * the application as one match rule; searchPredicateMatches merges up to two such searches and
 * cuts the result to the limit. showingChildren uses the same matches and falls back to a batch of
 * state and extents calls. The found accessibles carry references, so any element dropped on the
 * way has to be unreferenced here.
 */
#include "Platform/linux/AtspiSearch.h"

#include "Platform/linux/AtspiCalls.h"
#include "Platform/linux/AtspiElement.h"

#include <QSet>
#include <atspi/atspi.h>
#include <optional>

namespace {

// The defaults describe the widest search, so an entry absent from the query restricts nothing.
struct SearchParameter {
    QStringList keys;
    bool visibleOnly = false;
    bool childrenOnly = false;
    int limit = 0; // 0: all
};

// The pointer leads into the dictionary itself and is good only as long as that is; null when the
// key is absent.
const AXObject* entry(const AXDictionary& dictionary, const char* key) {
    for (const auto& [name, value] : dictionary) {
        if (name == QLatin1String(key)) {
            return &value;
        }
    }
    return nullptr;
}

// Only a parameter that is no dictionary is refused. Entries that are absent or of an unexpected
// type leave their defaults.
std::optional<SearchParameter> searchParameter(const AXObject& parameter) {
    const auto* dictionary = std::get_if<AXDictionary>(&parameter.value);
    if (!dictionary) {
        return std::nullopt;
    }
    SearchParameter search;
    if (const AXObject* keys = entry(*dictionary, "AXSearchKey")) {
        // The key may be one string or an array of them; array items that are not strings are
        // skipped.
        if (const auto* single = std::get_if<QString>(&keys->value)) {
            search.keys.append(*single);
        } else if (const auto* list = std::get_if<AXArray>(&keys->value)) {
            for (const AXObject& key : *list) {
                if (const auto* text = std::get_if<QString>(&key.value)) {
                    search.keys.append(*text);
                }
            }
        }
    }
    const auto flag = [&](const char* key) {
        const AXObject* value = entry(*dictionary, key);
        // Only a value held as a bool can switch a flag on; a number does not count, whatever its
        // value.
        const bool* on = value ? std::get_if<bool>(&value->value) : nullptr;
        return on && *on;
    };
    search.visibleOnly = flag("AXVisibleOnly");
    search.childrenOnly = flag("AXImmediateDescendantsOnly");
    if (const AXObject* limit = entry(*dictionary, "AXResultsLimit")) {
        // The upper bound keeps the conversion to int in range. A limit of 2.9 becomes 2, 5e9
        // becomes 1000000, and 0.5 leaves 0, which asks for all.
        if (const auto* number = std::get_if<AXNumber>(&limit->value); number && number->value >= 1) {
            search.limit = int(std::min(number->value, 1.0e6));
        }
    }
    return search;
}

// A key not listed gives no roles. The keyboard-focusable key is one of these, because it is
// answered by a state in searchPredicateMatches.
std::vector<AtspiRole> rolesForKey(const QString& key) {
    const auto is = [&](const char* name) { return key == QLatin1String(name); };
    if (is("AXButtonSearchKey")) {
        return {ATSPI_ROLE_PUSH_BUTTON, ATSPI_ROLE_TOGGLE_BUTTON, ATSPI_ROLE_PUSH_BUTTON_MENU};
    }
    if (is("AXCheckBoxSearchKey")) {
        return {ATSPI_ROLE_CHECK_BOX};
    }
    if (is("AXControlSearchKey")) {
        return {ATSPI_ROLE_PUSH_BUTTON, ATSPI_ROLE_TOGGLE_BUTTON, ATSPI_ROLE_PUSH_BUTTON_MENU,
                ATSPI_ROLE_CHECK_BOX,   ATSPI_ROLE_RADIO_BUTTON,  ATSPI_ROLE_COMBO_BOX,
                ATSPI_ROLE_ENTRY,       ATSPI_ROLE_PASSWORD_TEXT, ATSPI_ROLE_SLIDER,
                ATSPI_ROLE_SPIN_BUTTON, ATSPI_ROLE_LIST_BOX};
    }
    if (is("AXGraphicSearchKey")) {
        return {ATSPI_ROLE_IMAGE};
    }
    if (is("AXLinkSearchKey")) {
        return {ATSPI_ROLE_LINK};
    }
    if (is("AXRadioGroupSearchKey")) {
        return {ATSPI_ROLE_RADIO_BUTTON};
    }
    if (is("AXTextFieldSearchKey")) {
        return {ATSPI_ROLE_ENTRY, ATSPI_ROLE_PASSWORD_TEXT};
    }
    if (is("AXStaticTextSearchKey")) {
        return {ATSPI_ROLE_PARAGRAPH, ATSPI_ROLE_STATIC,     ATSPI_ROLE_LABEL,      ATSPI_ROLE_CAPTION,
                ATSPI_ROLE_LIST_ITEM, ATSPI_ROLE_TABLE_CELL, ATSPI_ROLE_BLOCK_QUOTE};
    }
    if (is("AXHeadingSearchKey")) {
        return {ATSPI_ROLE_HEADING};
    }
    return {};
}

// TRUE frees the array's storage along with the array; objects that its elements point to are not
// released.
struct GArrayDeleter {
    void operator()(GArray* array) const { g_array_free(array, TRUE); }
};
using GArrayPtr = std::unique_ptr<GArray, GArrayDeleter>;

template <typename T> GArrayPtr arrayOf(const std::vector<T>& values) {
    GArrayPtr array(g_array_new(FALSE, FALSE, sizeof(T)));
    // g_array_append_val takes the address of its argument, so the loop needs a named variable
    // here, not a temporary.
    for (const T& value : values) {
        g_array_append_val(array.get(), value);
    }
    return array;
}

// A match rule of libatspi holds the first 128 roles only: it leaves out any later one, with a
// warning on standard error. Elements of the later roles (the menu buttons of browsers) are found
// by the search for keyboard-focusable elements.
constexpr int rolesOfAMatchRule = 128;

// The matches of one rule: elements in all the states and of one of the roles (any role when
// there are none). None when the application offers no search.
std::optional<std::vector<AtspiAccessible*>> matches(AtspiAccessible* accessible,
                                                     const std::vector<AtspiStateType>& states,
                                                     const std::vector<AtspiRole>& roles, bool traverse,
                                                     int limit) {
    GObjectPtr<AtspiCollection> collection(atspi_accessible_get_collection_iface(accessible));
    if (!collection) {
        return std::nullopt;
    }
    const GArrayPtr stateArray = arrayOf(states);
    GObjectPtr<AtspiStateSet> stateSet(atspi_state_set_new(stateArray.get()));
    const GArrayPtr roleArray = arrayOf(roles);
    // The null arguments are attributes and interfaces, which are not restricted. Roles need
    // MATCH_ANY: an element has a single role, so asking for all of several would find nothing.
    GObjectPtr<AtspiMatchRule> rule(
        atspi_match_rule_new(stateSet.get(), ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_ALL,
                             roles.empty() ? nullptr : roleArray.get(),
                             roles.empty() ? ATSPI_Collection_MATCH_ALL : ATSPI_Collection_MATCH_ANY, nullptr,
                             ATSPI_Collection_MATCH_ALL, FALSE));
    AtspiError error;
    GArray* found = atspi_collection_get_matches(
        collection.get(), rule.get(), ATSPI_Collection_SORT_ORDER_CANONICAL, limit, traverse, error.out());
    // A failed request gives none, which callers tell apart from an empty list, the answer when
    // nothing matched.
    if (!found) {
        return std::nullopt;
    }
    std::vector<AtspiAccessible*> result;
    for (guint i = 0; i < found->len; ++i) {
        result.push_back(g_array_index(found, AtspiAccessible*, i));
    }
    // Frees the array only; the references in it now belong to the result.
    g_array_free(found, TRUE);
    return result;
}

AXObject elementArray(const std::vector<AtspiAccessible*>& accessibles) {
    AXArray array;
    for (AtspiAccessible* accessible : accessibles) {
        array.emplace_back(wrapAccessible(accessible));
    }
    return array;
}

} // namespace

namespace AtspiSearch {

AXReply<AXObject> searchPredicateMatches(AtspiAccessible* accessible, const AXObject& parameter) {
    const auto search = searchParameter(parameter);
    if (!search) {
        return {kAXErrorIllegalArgument, std::nullopt};
    }
    // Keys may overlap, and each role is sent once: buttons and controls together name the push
    // button twice, but it is added only for the first of them.
    std::vector<AtspiRole> roles;
    for (const QString& key : search->keys) {
        for (AtspiRole role : rolesForKey(key)) {
            if (role < rolesOfAMatchRule && std::find(roles.begin(), roles.end(), role) == roles.end()) {
                roles.push_back(role);
            }
        }
    }
    std::vector<AtspiStateType> states;
    if (search->visibleOnly) {
        states = {ATSPI_STATE_SHOWING, ATSPI_STATE_VISIBLE};
    }
    std::vector<AtspiAccessible*> found;
    // Skipped without roles, because matches reads an empty list as any role and would return
    // every descendant.
    if (!roles.empty()) {
        auto byRole = matches(accessible, states, roles, !search->childrenOnly, search->limit);
        if (!byRole) {
            return {kAXErrorParameterizedAttributeUnsupported, std::nullopt};
        }
        found = std::move(*byRole);
    }
    // Focusable elements of other roles come after those of the asked roles.
    if (search->keys.contains(QStringLiteral("AXKeyboardFocusableSearchKey"))) {
        // A match must hold all the states, so with "AXVisibleOnly" these elements have to be
        // showing, visible and focusable.
        std::vector<AtspiStateType> focusable = states;
        focusable.push_back(ATSPI_STATE_FOCUSABLE);
        auto byState = matches(accessible, focusable, {}, !search->childrenOnly, search->limit);
        // When the search by role has already succeeded, a failure here is no error and its
        // matches are returned alone.
        if (!byState && roles.empty()) {
            return {kAXErrorParameterizedAttributeUnsupported, std::nullopt};
        }
        // Elements are compared by pointer. One found by both searches carries a reference from
        // each, so the second is released and the first stays with found.
        QSet<AtspiAccessible*> seen(found.begin(), found.end());
        for (AtspiAccessible* element : byState.value_or(std::vector<AtspiAccessible*>())) {
            if (seen.contains(element)) {
                g_object_unref(element);
            } else {
                seen.insert(element);
                found.push_back(element);
            }
        }
    }
    // Each search keeps to the limit by itself, but the merged list can hold twice as many. With a
    // limit of 3, three buttons and three other focusable elements make 6, and the last three are
    // released before the list shrinks.
    if (search->limit > 0 && int(found.size()) > search->limit) {
        for (std::size_t i = std::size_t(search->limit); i < found.size(); ++i) {
            g_object_unref(found[i]);
        }
        found.resize(std::size_t(search->limit));
    }
    return {kAXErrorSuccess, elementArray(found)};
}

std::vector<AtspiAccessible*> showingChildren(AtspiAccessible* accessible) {
    // An empty answer is still an answer; the slower way below is taken only when the search could
    // not be made.
    if (auto found = matches(accessible, {ATSPI_STATE_SHOWING, ATSPI_STATE_VISIBLE}, {}, false, 0)) {
        return std::move(*found);
    }
    // Child by child: some applications also call off-screen children (Qt's row headers) showing
    // and visible, so a child must lie within the element too.
    std::vector<AtspiAccessible*> children = childrenOf(accessible);
    // Each call returns an index, kept in order with the children, under which its reply is read
    // after finish. The element's own extents are asked for in the same batch.
    AtspiCallBatch batch;
    const std::size_t ownExtents =
        batch.callUnsigned(accessible, "org.a11y.atspi.Component", "GetExtents", ATSPI_COORD_TYPE_SCREEN);
    std::vector<std::pair<std::size_t, std::size_t>> calls;
    calls.reserve(children.size());
    for (AtspiAccessible* child : children) {
        calls.emplace_back(
            batch.call(child, "org.a11y.atspi.Accessible", "GetState"),
            batch.callUnsigned(child, "org.a11y.atspi.Component", "GetExtents", ATSPI_COORD_TYPE_SCREEN));
    }
    batch.finish();
    const auto area = AtspiReply::rectangle(batch.reply(ownExtents));
    // The reply holds one bit for each state, at the position of its enum value; both bits must be
    // set.
    const unsigned long long onScreen = (1ULL << ATSPI_STATE_SHOWING) | (1ULL << ATSPI_STATE_VISIBLE);
    std::vector<AtspiAccessible*> showing;
    for (std::size_t i = 0; i < children.size(); ++i) {
        const auto states = AtspiReply::states(batch.reply(calls[i].first));
        const auto frame = AtspiReply::rectangle(batch.reply(calls[i].second));
        // Extents can only rule a child out when both rectangles are known; otherwise its states
        // decide alone. For an element from y 100 to 500, a row from 480 to 520 counts as inside
        // and one from 510 to 530 does not.
        const bool inside = !area || !area->isValid() || !frame || area->intersects(*frame);
        // A child whose state reply is absent counts as not showing. Each child either passes its
        // reference to the result or is released.
        if (states && (*states & onScreen) == onScreen && inside) {
            showing.push_back(children[i]);
        } else {
            g_object_unref(children[i]);
        }
    }
    return showing;
}

} // namespace AtspiSearch
