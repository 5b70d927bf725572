/*
 * Translates AT-SPI roles, action names and error messages into the names and codes of the AX
 * vocabulary. The functions work on their arguments alone and make no call to an application. Role
 * and subrole are derived separately from the same facts, and valueIsCheckedState takes the
 * resulting role along with those facts. Input that no rule knows still gets an answer: a generic
 * role, no subrole, a name built from the action's own words, or the general failure code.
 */
#include "Platform/linux/AtspiVocabulary.h"

#include <QRegularExpression>
#include <QStringList>
#include <atspi/atspi.h>

// The AT-SPI role decides alone except for combo boxes, entries, password fields and plain text,
// where the editable and line facts choose between two or three results.
QString axRoleForAtspi(const AtspiRoleFacts& facts) {
    const auto text = [&](const char* role) { return QString::fromLatin1(role); };
    switch (static_cast<AtspiRole>(facts.role)) {
    case ATSPI_ROLE_APPLICATION:
        return text("AXApplication");
    case ATSPI_ROLE_FRAME:
    case ATSPI_ROLE_WINDOW:
    case ATSPI_ROLE_DIALOG:
    case ATSPI_ROLE_ALERT:
    case ATSPI_ROLE_FILE_CHOOSER:
    case ATSPI_ROLE_COLOR_CHOOSER:
    case ATSPI_ROLE_FONT_CHOOSER:
        return text("AXWindow");
    case ATSPI_ROLE_PUSH_BUTTON:
        return text("AXButton");
    case ATSPI_ROLE_PUSH_BUTTON_MENU:
        return text("AXMenuButton");
    // Toggle buttons share the role of check boxes; axSubroleForAtspi tells them apart with
    // "AXToggle".
    case ATSPI_ROLE_TOGGLE_BUTTON:
    case ATSPI_ROLE_CHECK_BOX:
        return text("AXCheckBox");
    // Page tabs become radio buttons too, with "AXTabButton" as the subrole that marks them.
    case ATSPI_ROLE_RADIO_BUTTON:
    case ATSPI_ROLE_PAGE_TAB:
        return text("AXRadioButton");
    case ATSPI_ROLE_COMBO_BOX:
        // An editable combo box has a field to type in; one that is not editable only offers a
        // choice.
        return facts.editable ? text("AXComboBox") : text("AXPopUpButton");
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_PASSWORD_TEXT:
        return facts.multiLine ? text("AXTextArea") : text("AXTextField");
    case ATSPI_ROLE_TEXT:
        // The multi-line fact is tested first, so an editable multi-line text becomes a text area
        // and not a field. A text with none of the three facts is static text.
        if (facts.multiLine) {
            return text("AXTextArea");
        }
        if (facts.singleLine || facts.editable) {
            return text("AXTextField");
        }
        return text("AXStaticText");
    case ATSPI_ROLE_DOCUMENT_TEXT:
    case ATSPI_ROLE_TERMINAL:
        return text("AXTextArea");
    case ATSPI_ROLE_LABEL:
    case ATSPI_ROLE_STATIC:
    case ATSPI_ROLE_CAPTION:
    case ATSPI_ROLE_ACCELERATOR_LABEL:
        return text("AXStaticText");
    case ATSPI_ROLE_LINK:
        return text("AXLink");
    case ATSPI_ROLE_IMAGE:
    case ATSPI_ROLE_ICON:
    case ATSPI_ROLE_DESKTOP_ICON:
        return text("AXImage");
    case ATSPI_ROLE_MENU_BAR:
        return text("AXMenuBar");
    case ATSPI_ROLE_MENU:
    case ATSPI_ROLE_POPUP_MENU:
        return text("AXMenu");
    // Check and radio menu items lose their kind here, which is why valueIsCheckedState looks at
    // the AT-SPI role for them.
    case ATSPI_ROLE_MENU_ITEM:
    case ATSPI_ROLE_CHECK_MENU_ITEM:
    case ATSPI_ROLE_RADIO_MENU_ITEM:
    case ATSPI_ROLE_TEAROFF_MENU_ITEM:
        return text("AXMenuItem");
    case ATSPI_ROLE_SCROLL_PANE:
    case ATSPI_ROLE_VIEWPORT:
        return text("AXScrollArea");
    case ATSPI_ROLE_SCROLL_BAR:
        return text("AXScrollBar");
    case ATSPI_ROLE_SLIDER:
    case ATSPI_ROLE_DIAL:
        return text("AXSlider");
    case ATSPI_ROLE_SPIN_BUTTON:
        return text("AXIncrementor");
    case ATSPI_ROLE_PROGRESS_BAR:
        return text("AXProgressIndicator");
    case ATSPI_ROLE_LEVEL_BAR:
        return text("AXLevelIndicator");
    case ATSPI_ROLE_LIST:
    case ATSPI_ROLE_LIST_BOX:
    case ATSPI_ROLE_DESCRIPTION_LIST:
        return text("AXList");
    case ATSPI_ROLE_TABLE:
    case ATSPI_ROLE_TREE_TABLE:
        return text("AXTable");
    case ATSPI_ROLE_TREE:
        return text("AXOutline");
    case ATSPI_ROLE_TABLE_ROW:
    case ATSPI_ROLE_TREE_ITEM:
        return text("AXRow");
    case ATSPI_ROLE_TABLE_CELL:
    case ATSPI_ROLE_TABLE_COLUMN_HEADER:
    case ATSPI_ROLE_TABLE_ROW_HEADER:
    case ATSPI_ROLE_COLUMN_HEADER:
    case ATSPI_ROLE_ROW_HEADER:
        return text("AXCell");
    case ATSPI_ROLE_PAGE_TAB_LIST:
        return text("AXTabGroup");
    case ATSPI_ROLE_TOOL_BAR:
        return text("AXToolbar");
    case ATSPI_ROLE_SPLIT_PANE:
        return text("AXSplitGroup");
    case ATSPI_ROLE_SEPARATOR:
        return text("AXSplitter");
    case ATSPI_ROLE_DOCUMENT_WEB:
    case ATSPI_ROLE_DOCUMENT_FRAME:
    case ATSPI_ROLE_DOCUMENT_EMAIL:
        return text("AXWebArea");
    case ATSPI_ROLE_HEADING:
        return text("AXHeading");
    case ATSPI_ROLE_TOOL_TIP:
        return text("AXHelpTag");
    // Known containers are listed one by one so that they become groups; a role absent from this
    // switch ends as "AXUnknown".
    case ATSPI_ROLE_LIST_ITEM:
    case ATSPI_ROLE_PANEL:
    case ATSPI_ROLE_FILLER:
    case ATSPI_ROLE_SECTION:
    case ATSPI_ROLE_FORM:
    case ATSPI_ROLE_GROUPING:
    case ATSPI_ROLE_PARAGRAPH:
    case ATSPI_ROLE_BLOCK_QUOTE:
    case ATSPI_ROLE_ARTICLE:
    case ATSPI_ROLE_LANDMARK:
    case ATSPI_ROLE_HEADER:
    case ATSPI_ROLE_FOOTER:
    case ATSPI_ROLE_STATUS_BAR:
    case ATSPI_ROLE_INFO_BAR:
    case ATSPI_ROLE_NOTIFICATION:
    case ATSPI_ROLE_LOG:
    case ATSPI_ROLE_CALENDAR:
    case ATSPI_ROLE_DATE_EDITOR:
    case ATSPI_ROLE_ROOT_PANE:
    case ATSPI_ROLE_LAYERED_PANE:
    case ATSPI_ROLE_GLASS_PANE:
    case ATSPI_ROLE_INTERNAL_FRAME:
    case ATSPI_ROLE_DESKTOP_FRAME:
    case ATSPI_ROLE_OPTION_PANE:
    case ATSPI_ROLE_DIRECTORY_PANE:
    case ATSPI_ROLE_HTML_CONTAINER:
    case ATSPI_ROLE_EMBEDDED:
    case ATSPI_ROLE_CANVAS:
    case ATSPI_ROLE_DRAWING_AREA:
    case ATSPI_ROLE_DESCRIPTION_TERM:
    case ATSPI_ROLE_DESCRIPTION_VALUE:
        return text("AXGroup");
    default:
        return text("AXUnknown");
    }
}

// axRole has to be the result of axRoleForAtspi for the same facts. Through it toggle buttons and
// page tabs count as well, while checkable menu items are recognised by their AT-SPI role.
bool valueIsCheckedState(const QString& axRole, const AtspiRoleFacts& facts) {
    return axRole == QLatin1String("AXCheckBox") || axRole == QLatin1String("AXRadioButton") ||
           facts.role == ATSPI_ROLE_CHECK_MENU_ITEM || facts.role == ATSPI_ROLE_RADIO_MENU_ITEM;
}

// None means that the role needs no finer distinction or has none here: a file chooser, for
// example, is an "AXWindow" without a subrole.
std::optional<QString> axSubroleForAtspi(const AtspiRoleFacts& facts) {
    switch (static_cast<AtspiRole>(facts.role)) {
    case ATSPI_ROLE_PASSWORD_TEXT:
        return QStringLiteral("AXSecureTextField");
    case ATSPI_ROLE_TOGGLE_BUTTON:
        return QStringLiteral("AXToggle");
    case ATSPI_ROLE_PAGE_TAB:
        return QStringLiteral("AXTabButton");
    case ATSPI_ROLE_FRAME:
    case ATSPI_ROLE_WINDOW:
        return QStringLiteral("AXStandardWindow");
    case ATSPI_ROLE_DIALOG:
    case ATSPI_ROLE_ALERT:
        return QStringLiteral("AXDialog");
    default:
        return std::nullopt;
    }
}

QString axActionForAtspi(const QString& atspiActionName) {
    // Case and separators are dropped for the comparison, so "Show Menu", "show_menu" and
    // "show-menu" all become "showmenu".
    const QString key = atspiActionName.toLower().remove(u' ').remove(u'_').remove(u'-');
    static const QStringList pressNames{"click",  "press", "activate", "jump",
                                        "toggle", "check", "uncheck",  "select"};
    // The whole key must match, not a part of it: "clickAncestor" is no press and ends below as
    // "AXClickAncestor".
    if (pressNames.contains(key)) {
        return QStringLiteral("AXPress");
    }
    if (key == QLatin1String("showmenu") || key == QLatin1String("menu")) {
        return QStringLiteral("AXShowMenu");
    }
    if (key == QLatin1String("increase") || key == QLatin1String("increment")) {
        return QStringLiteral("AXIncrement");
    }
    if (key == QLatin1String("decrease") || key == QLatin1String("decrement")) {
        return QStringLiteral("AXDecrement");
    }
    // Built from the original name, because key has lost the borders between words. "expand or
    // contract" becomes "AXExpandOrContract"; only the first letter of each word changes, and an
    // empty name gives just "AX".
    QString name = QStringLiteral("AX");
    for (const QString& word :
         atspiActionName.split(QRegularExpression(QStringLiteral("[ _-]+")), Qt::SkipEmptyParts)) {
        name += word.left(1).toUpper() + word.mid(1);
    }
    return name;
}

// Works on the wording of the message, so the order of the groups matters: the first that matches
// decides.
AXError axErrorForAtspiMessage(const QString& message) {
    // Lower case lets one pattern match both error names and prose: "noreply" is found in
    // "org.freedesktop.DBus.Error.NoReply".
    const QString text = message.toLower();
    if (text.contains(QLatin1String("timeout")) || text.contains(QLatin1String("timed out")) ||
        text.contains(QLatin1String("noreply")) || text.contains(QLatin1String("did not receive a reply"))) {
        return kAXErrorCannotComplete;
    }
    // The object or its whole application is gone, so the element itself is reported as invalid,
    // not just the one request.
    if (text.contains(QLatin1String("unknownobject")) || text.contains(QLatin1String("unknown object")) ||
        text.contains(QLatin1String("no such object")) || text.contains(QLatin1String("gone")) ||
        text.contains(QLatin1String("no longer exists")) || text.contains(QLatin1String("serviceunknown")) ||
        text.contains(QLatin1String("disconnected"))) {
        return kAXErrorInvalidUIElement;
    }
    // Here the object may well exist but does not offer what was asked, so only the attribute is
    // reported as unsupported.
    if (text.contains(QLatin1String("unknownmethod")) || text.contains(QLatin1String("unknown method")) ||
        text.contains(QLatin1String("no such interface")) ||
        text.contains(QLatin1String("unknowninterface")) || text.contains(QLatin1String("not supported")) ||
        text.contains(QLatin1String("doesn't exist"))) {
        return kAXErrorAttributeUnsupported;
    }
    // Any other message, an empty one included, ends here.
    return kAXErrorFailure;
}
