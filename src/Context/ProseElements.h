#pragma once

// Which elements of a captured window show prose: the texts of documents, paragraphs, headings,
// table cells and the labels of content, where names of people, places and organisations are
// found. The texts of buttons, menus, tabs, tool bars, fields and other controls, of anything
// inside them, and the window's own title are the application's interface, not prose.

class UIElement;
class UITree;

bool isProseElement(const UIElement& element, const UITree& tree);
