/*
 * Turns the attribute values of a platform accessibility element into a snapshot and answers
 * questions about it. Each read sends a fixed list of names and unpacks the answer by position, so
 * a list and its indexes must change together. A light read leaves the texts out, and
 * fetchSearchAttributes fills them in later on the same object. A missing role, position or size
 * ends a read, while other fields may stay empty. Clipping and visibility are asked of the tree
 * the snapshot points to weakly.
 */
#include "Context/UIElement.h"

#include "Context/AxAttributeAccess.h"
#include "Context/UITree.h"

#include <QHash>
#include <QUuid>
#include <charconv>
#include <cmath>

// Atomic because snapshots may be read on several threads while it is switched. The batch read
// loads it once per element, so a switch in mid-batch affects the elements still to come.
std::atomic<bool> UIElement::captureAttributeNames{false};

namespace {

// Accessibility attribute names of macOS, used as request keys. They must match the platform's
// spelling exactly.
const QString kRole = QStringLiteral("AXRole");
const QString kPosition = QStringLiteral("AXPosition");
const QString kSize = QStringLiteral("AXSize");
const QString kSubrole = QStringLiteral("AXSubrole");
const QString kTitle = QStringLiteral("AXTitle");
const QString kValue = QStringLiteral("AXValue");
const QString kDescription = QStringLiteral("AXDescription");
const QString kHelp = QStringLiteral("AXHelp");
const QString kPlaceholderValue = QStringLiteral("AXPlaceholderValue");
const QString kEnabled = QStringLiteral("AXEnabled");
const QString kActivationPoint = QStringLiteral("AXActivationPoint");
const QString kIdentifier = QStringLiteral("AXIdentifier");

// An index past the end reads as absent, so a short answer loses its last fields instead of being
// read out of bounds.
template <typename T> std::optional<T> entry(const std::vector<AXConvertedValue>& values, std::size_t index) {
    return index < values.size() ? convertAXValue<T>(values[index]) : std::nullopt;
}

struct RequiredFields {
    QString role;
    QPointF position;
    QSizeF size;
};

// Expects role, position and size at indexes 0 to 2, which is why both requests that create
// snapshots start with those three names. Only presence is tested here, not whether the size is
// zero or the role empty.
std::optional<RequiredFields> requiredFields(const std::vector<AXConvertedValue>& values) {
    auto role = entry<QString>(values, 0);
    const auto position = entry<QPointF>(values, 1);
    const auto size = entry<QSizeF>(values, 2);
    if (!role || !position || !size) {
        return std::nullopt;
    }
    return RequiredFields{std::move(*role), *position, *size};
}

// The order fixes the indexes used in fromLightValues: 3 is the subrole, 4 enabled, 5 the
// activation point and 6 the identifier. A name inserted before the end shifts those after it.
const QStringList& lightAttributes() {
    static const QStringList attributes{kRole,    kPosition,        kSize,      kSubrole,
                                        kEnabled, kActivationPoint, kIdentifier};
    return attributes;
}

// The order is the one setSearchAttributes unpacks, from the title at 0 to the placeholder at 4.
// Role and frame are not asked for again, so a text read leaves them as they were.
const QStringList& searchAttributes() {
    static const QStringList attributes{kTitle, kValue, kDescription, kHelp, kPlaceholderValue};
    return attributes;
}

// Keeps an absent text apart from an empty one, which prints as nothing at all.
QString describeOptional(const std::optional<QString>& text) {
    return text ? *text : QStringLiteral("<nil>");
}

// Items are quoted but not escaped: a list of a and b prints as ["a", "b"], and an empty list as
// [], distinct from an absent one.
QString describeList(const std::optional<QStringList>& list) {
    if (!list) {
        return QStringLiteral("<nil>");
    }
    QStringList quoted;
    for (const QString& item : *list) {
        quoted.append(u'"' + item + u'"');
    }
    return u'[' + quoted.join(QStringLiteral(", ")) + u']';
}

} // namespace

// The shortest decimal form that reads back to the same number; whole numbers get ".0".
QString describeNumber(double number) {
    char buffer[64];
    // Without a precision argument to_chars gives the shortest text that round-trips, with a
    // decimal point whatever the locale. That form of a double fits well within 64 characters, so
    // the error branch is a fallback.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
    if (error != std::errc()) {
        return QString::number(number);
    }
    QString text = QString::fromLatin1(buffer, end - buffer);
    // 12 becomes 12.0, while 0.5 and 1e+30 stay as they are. The finite test keeps the suffix off
    // infinities and NaN.
    if (std::isfinite(number) && !text.contains(u'.') && !text.contains(u'e')) {
        text += QStringLiteral(".0");
    }
    return text;
}

// The parameters hide the fields of the same names, so each std::move in the initialisers takes
// from the parameter. The id, platform element and role are const members and can be set nowhere
// but here.
UIElement::UIElement(AXUIElement ref, std::optional<QString> id, QString role, std::optional<QString> subrole,
                     QPointF position, QSizeF size, std::optional<QString> title,
                     std::optional<QString> value, std::optional<QString> description,
                     std::optional<QString> help, std::optional<QString> roleDescription,
                     std::optional<QString> placeholderValue, std::optional<bool> enabled,
                     std::optional<QPointF> activationPoint, std::optional<QString> identifier,
                     std::optional<QStringList> actions, std::optional<QStringList> attributes)
    : subrole(std::move(subrole)), position(position), size(size), title(std::move(title)),
      value(std::move(value)), description(std::move(description)), help(std::move(help)),
      roleDescription(std::move(roleDescription)), placeholderValue(std::move(placeholderValue)),
      enabled(enabled), activationPoint(activationPoint), identifier(std::move(identifier)),
      actions(std::move(actions)), attributes(std::move(attributes)), id_(id ? *id : newIdentifier()),
      ref_(std::move(ref)), role_(std::move(role)) {}

// The id is random and not derived from the platform element, so two reads of the same element
// give snapshots that compare unequal.
QString UIElement::newIdentifier() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// The values are unpacked by their place in this one request: 0 to 2 are the required fields, 3
// the subrole, 4 to 8 the texts and 9 to 11 enabled, activation point and identifier. The role
// description and attribute names are not requested and stay empty.
std::shared_ptr<UIElement> UIElement::fromElement(const AXUIElement& element) {
    const auto values = AxAccess::multipleAttributeValues(
        element, {kRole, kPosition, kSize, kSubrole, kTitle, kValue, kDescription, kHelp, kPlaceholderValue,
                  kEnabled, kActivationPoint, kIdentifier});
    if (!values) {
        return nullptr;
    }
    auto required = requiredFields(*values);
    if (!required) {
        return nullptr;
    }
    // Asked for after the required fields were found, so an element that is going to be refused
    // costs no second request.
    auto actions = AxAccess::actionNames(element);
    return std::make_shared<UIElement>(
        element, std::nullopt, std::move(required->role), entry<QString>(*values, 3), required->position,
        required->size, entry<QString>(*values, 4), entry<QString>(*values, 5), entry<QString>(*values, 6),
        entry<QString>(*values, 7), std::nullopt, entry<QString>(*values, 8), entry<bool>(*values, 9),
        entry<QPointF>(*values, 10), entry<QString>(*values, 11), std::move(actions), std::nullopt);
}

std::shared_ptr<UIElement> UIElement::fromLightElement(const AXUIElement& element) {
    const auto values = AxAccess::multipleAttributeValues(element, lightAttributes());
    // fromLightValues tests the required fields again, but its arguments are evaluated first.
    // Testing here avoids the request for action names when the element would be refused.
    if (!values || !requiredFields(*values)) {
        return nullptr;
    }
    return fromLightValues(element, *values, AxAccess::actionNames(element));
}

std::vector<std::shared_ptr<UIElement>>
UIElement::fromLightElements(const std::vector<AXUIElement>& elements) {
    const auto read = AxAccess::readElements(elements, lightAttributes(), true);
    std::vector<std::shared_ptr<UIElement>> snapshots;
    snapshots.reserve(elements.size());
    // The answers are matched to the elements by index. Since unreadable elements are skipped, an
    // index into the result need not be the same index into the input.
    for (std::size_t i = 0; i < elements.size() && i < read.size(); ++i) {
        if (read[i].values) {
            if (auto snapshot = fromLightValues(elements[i], *read[i].values, read[i].actionNames)) {
                snapshots.push_back(std::move(snapshot));
            }
        }
    }
    return snapshots;
}

std::shared_ptr<UIElement> UIElement::fromElement(const AXUIElement& element, bool full) {
    return full ? fromElement(element) : fromLightElement(element);
}

// Shared by the single and the batch light read, so both unpack in the same way. The values must
// be in the order of lightAttributes; the texts stay empty until fetchSearchAttributes runs.
std::shared_ptr<UIElement> UIElement::fromLightValues(const AXUIElement& element,
                                                      const std::vector<AXConvertedValue>& values,
                                                      std::optional<QStringList> actions) {
    auto required = requiredFields(values);
    if (!required) {
        return nullptr;
    }
    return std::make_shared<UIElement>(element, std::nullopt, std::move(required->role),
                                       entry<QString>(values, 3), required->position, required->size,
                                       std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                       std::nullopt, entry<bool>(values, 4), entry<QPointF>(values, 5),
                                       entry<QString>(values, 6), std::move(actions), std::nullopt);
}

void UIElement::fetchSearchAttributes() {
    if (!ref_) {
        return;
    }
    // While the switch is off, names captured by an earlier read are kept, not cleared.
    if (captureAttributeNames.load()) {
        attributes = AxAccess::attributeNames(ref_);
    }
    setSearchAttributes(AxAccess::multipleAttributeValues(ref_, searchAttributes()));
}

void UIElement::fetchSearchAttributes(const std::vector<std::shared_ptr<UIElement>>& elements) {
    std::vector<AXUIElement> refs;
    refs.reserve(elements.size());
    for (const auto& element : elements) {
        // Empty platform elements are passed along too, so that the answer at index i still
        // belongs to elements[i]; the loop below skips them. The snapshots themselves must not be
        // null.
        refs.push_back(element->ref_);
    }
    const auto read = AxAccess::readElements(refs, searchAttributes(), false);
    for (std::size_t i = 0; i < elements.size() && i < read.size(); ++i) {
        UIElement& element = *elements[i];
        if (!element.ref_) {
            continue;
        }
        // The names are not part of the batch: while the switch is on, each element costs a
        // separate call.
        if (captureAttributeNames.load()) {
            element.attributes = AxAccess::attributeNames(element.ref_);
        }
        element.setSearchAttributes(read[i].values);
    }
}

// A failed request clears the five texts, so none from an earlier read survives as if it were
// current. In a successful answer, a single missing value clears just its own field.
void UIElement::setSearchAttributes(const std::optional<std::vector<AXConvertedValue>>& values) {
    if (!values) {
        title = value = description = help = placeholderValue = std::nullopt;
        return;
    }
    title = entry<QString>(*values, 0);
    value = entry<QString>(*values, 1);
    description = entry<QString>(*values, 2);
    help = entry<QString>(*values, 3);
    placeholderValue = entry<QString>(*values, 4);
}

// Narrower than isContentElement: a combo box counts as content there but not as a text input
// here.
bool UIElement::isTextInput() const {
    return role_ == QLatin1String("AXTextField") || role_ == QLatin1String("AXTextArea");
}

// Decides in three steps: a role in the table has a fixed answer, an image depends on being
// enabled, and any other role depends on its actions. For example, an AXGroup offering AXShowMenu
// is still not content, because the table answers before the actions are looked at.
bool UIElement::isContentElement() const {
    static const QHash<QString, bool> byRole = {
        {QStringLiteral("AXWindow"), false},
        {QStringLiteral("AXSheet"), false},
        {QStringLiteral("AXMenuBar"), false},
        {QStringLiteral("AXOutline"), false},
        {QStringLiteral("AXToolbar"), false},
        {QStringLiteral("AXList"), false},
        {QStringLiteral("AXTabGroup"), false},
        {QStringLiteral("AXSplitGroup"), false},
        {QStringLiteral("AXScrollArea"), false},
        {QStringLiteral("AXColumn"), false},
        {QStringLiteral("AXUnknown"), false},
        {QStringLiteral("AXSplitter"), false},
        {QStringLiteral("AXScrollBar"), false},
        {QStringLiteral("AXMenu"), false},
        {QStringLiteral("AXPopover"), false},
        {QStringLiteral("AXStaticText"), true},
        {QStringLiteral("AXTextField"), true},
        {QStringLiteral("AXComboBox"), true},
        {QStringLiteral("AXTextArea"), true},
        {QStringLiteral("AXLayoutItem"), true},
        {QStringLiteral("AXButton"), true},
        {QStringLiteral("AXMenuBarItem"), true},
        {QStringLiteral("AXPopUpButton"), true},
        {QStringLiteral("AXRadioButton"), true},
        {QStringLiteral("AXCheckBox"), true},
        {QStringLiteral("AXMenuButton"), true},
        {QStringLiteral("AXDisclosureTriangle"), true},
        {QStringLiteral("AXLink"), true},
        {QStringLiteral("AXMenuItem"), true},
        {QStringLiteral("AXSlider"), true},
        {QStringLiteral("AXCell"), false},
        {QStringLiteral("AXTable"), false},
        {QStringLiteral("AXWebArea"), false},
        {QStringLiteral("AXHeading"), false},
        {QStringLiteral("AXGroup"), false},
        {QStringLiteral("AXRow"), true},
        {QStringLiteral("AXDockItem"), true},
    };
    const auto known = byRole.constFind(role_);
    if (known != byRole.constEnd()) {
        return *known;
    }
    // An image with an unknown enabled state counts as disabled, and its actions are not
    // consulted.
    if (role_ == QLatin1String("AXImage")) {
        return enabled.value_or(false);
    }
    if (!actions) {
        return false;
    }
    // One of these actions is enough to make an element with an unlisted role count as content.
    for (const char* action : {"AXShowMenu", "AXScrollToVisible", "AXShowDefaultUI", "AXShowAlternateUI"}) {
        if (actions->contains(QLatin1String(action))) {
            return true;
        }
    }
    return false;
}

bool UIElement::hasAction(const QString& action) const {
    return actions && actions->contains(action);
}

// Does nothing for a snapshot built without a platform element.
void UIElement::performAction(const QString& action) const {
    if (ref_) {
        AxAccess::performAction(ref_, action);
    }
}

void UIElement::addCustomAttribute(const QString& name, const QString& text) {
    customAttributes.emplace_back(name, text);
}

// Absent and empty texts are both left out, so a button with just a title gives "role=AXButton,
// title=Save". The order of the table is the order in the text.
QString UIElement::contextDescription() const {
    QStringList parts{QStringLiteral("role=") + role_};
    // Holds pointers to the fields, so no text is copied before it is known to be needed.
    const std::pair<const char*, const std::optional<QString>*> optionalParts[] = {
        {"help=", &help},
        {"placeholderValue=", &placeholderValue},
        {"roleDescription=", &roleDescription},
        {"subrole=", &subrole},
        {"title=", &title},
        {"description=", &description},
        {"value=", &value},
    };
    for (const auto& [label, field] : optionalParts) {
        if (*field && !(*field)->isEmpty()) {
            parts.append(QLatin1String(label) + **field);
        }
    }
    return parts.join(QStringLiteral(", "));
}

QString UIElement::debugDescription() const {
    const QRectF rect = frame();
    const QString frameText = QStringLiteral("(%1, %2, %3, %4)")
                                  .arg(describeNumber(rect.x()), describeNumber(rect.y()),
                                       describeNumber(rect.width()), describeNumber(rect.height()));
    return QStringLiteral("id=") + id_ + QStringLiteral(", role=") + role_ + QStringLiteral(", subrole=") +
           describeOptional(subrole) + QStringLiteral(", frame=") + frameText + QStringLiteral(", title=") +
           describeOptional(title) + QStringLiteral(", description=") + describeOptional(description) +
           QStringLiteral(", value=") + describeOptional(value) + QStringLiteral(", attributes=") +
           describeList(attributes) + QStringLiteral(", actions=") + describeList(actions);
}

// The lock keeps the tree alive during the call. If the tree is already gone, the answer is the
// same as for a snapshot that was never added to one.
std::optional<QRectF> UIElement::clippedFrame() const {
    const auto tree = uiTree.lock();
    return tree ? tree->bounds(*this) : std::nullopt;
}

bool UIElement::isVisible() const {
    const auto tree = uiTree.lock();
    return tree && tree->isVisible(*this);
}

// Fills in the attributes only; the children are left empty for UITree::xmlDocument to add.
XmlElement UIElement::xmlElement() const {
    XmlElement xml{QStringLiteral("element"), {}, {}};
    const auto put = [&](const char* name, const QString& text) { xml.attributes.emplace_back(name, text); };
    const auto putOptional = [&](const char* name, const std::optional<QString>& text) {
        if (text) {
            put(name, *text);
        }
    };
    put("id", id_);
    putOptional("identifier", identifier);
    put("role", role_);
    putOptional("subrole", subrole);
    putOptional("title", title);
    putOptional("value", value);
    putOptional("description", description);
    putOptional("help", help);
    putOptional("roleDescription", roleDescription);
    putOptional("placeholderValue", placeholderValue);
    // Written even when the state is unknown, which then reads as false, unlike the absent texts
    // above.
    put("enabled", enabled.value_or(false) ? QStringLiteral("true") : QStringLiteral("false"));
    const QRectF rect = frame();
    put("x", describeNumber(rect.x()));
    put("y", describeNumber(rect.y()));
    put("width", describeNumber(rect.width()));
    put("height", describeNumber(rect.height()));
    // The frame above is the element's full rectangle; this one is cut to the region its tree
    // allows, or "nil" without a tree.
    const auto clipped = clippedFrame();
    put("clippedFrame", clipped
                            ? QStringLiteral("x=%1, y=%2, width=%3, height=%4")
                                  .arg(describeNumber(clipped->x()), describeNumber(clipped->y()),
                                       describeNumber(clipped->width()), describeNumber(clipped->height()))
                            : QStringLiteral("nil"));
    // An absent list leaves the attribute out, while an empty list writes it with an empty value.
    if (actions) {
        put("actions", actions->join(u','));
    }
    if (attributes) {
        put("attributes", attributes->join(u','));
    }
    return xml;
}
