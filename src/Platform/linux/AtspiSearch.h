#pragma once

// Searches below an AT-SPI element through its Collection interface (GetMatches): the search
// query of the accessibility vocabulary ("AXUIElementsForSearchPredicate") and the visible rows
// of a table or outline ("AXVisibleRows"). The application answers each search in one request.
// Accessibility thread only (AtspiThread).

#include "Platform/AxBackend.h"

#include <vector>

typedef struct _AtspiAccessible AtspiAccessible;

namespace AtspiSearch {

// The search query's answer: the descendants that match any of the parameter's "AXSearchKey"
// entries (buttons, check boxes, controls, graphics, links, radio groups, text fields,
// keyboard-focusable elements, static texts, headings), only those showing and visible with
// "AXVisibleOnly", only children with "AXImmediateDescendantsOnly", at most "AXResultsLimit" of
// them (below 1: all), in the order of the element's tree.
AXReply<AXObject> searchPredicateMatches(AtspiAccessible* accessible, const AXObject& parameter);

// The children whose state is showing and visible, in order, new references: the rows (or, for
// tables whose children are their cells, the cells) on screen. Asked with one search where the application
// offers it, else child by child.
std::vector<AtspiAccessible*> showingChildren(AtspiAccessible* accessible);

} // namespace AtspiSearch
