#include "Context/ProseElements.h"

#include "Context/UITree.h"

#include <QSet>

namespace {

const QSet<QString>& proseRoles() {
    static const QSet<QString> roles{"AXStaticText", "AXHeading", "AXTextArea", "AXWebArea",
                                     "AXGroup",      "AXCell",    "AXRow",      "AXLink"};
    return roles;
}

// Controls and the containers of an application's commands.
const QSet<QString>& interfaceRoles() {
    static const QSet<QString> roles{
        "AXButton",    "AXMenuButton",  "AXPopUpButton", "AXCheckBox",    "AXRadioButton", "AXMenu",
        "AXMenuBar",   "AXMenuBarItem", "AXMenuItem",    "AXToolbar",     "AXTabGroup",    "AXComboBox",
        "AXTextField", "AXScrollBar",   "AXSlider",      "AXIncrementor", "AXHelpTag"};
    return roles;
}

} // namespace

bool isProseElement(const UIElement& element, const UITree& tree) {
    if (!proseRoles().contains(element.role())) {
        return false;
    }
    // Links and groups are content inside a page only (its links and paragraphs); elsewhere they
    // are the application's commands and the named containers of its layout.
    bool inPage = false;
    for (auto ancestor = tree.parent(element); ancestor; ancestor = tree.parent(*ancestor)) {
        if (interfaceRoles().contains(ancestor->role())) {
            return false;
        }
        inPage = inPage || ancestor->role() == QLatin1String("AXWebArea");
    }
    return inPage ||
           (element.role() != QLatin1String("AXLink") && element.role() != QLatin1String("AXGroup"));
}
