/*
 * Answers accessibility queries about this application's own interface from Qt's in-process
 * accessible objects, using AX names for attributes and roles. Elements handed out hold a kind and
 * a Qt id rather than an interface pointer, and are resolved again for each query, so one whose
 * widget has gone is reported as invalid. Work that touches an interface goes through
 * onMainThread(), which runs it directly there or queues it and waits for a limited time.
 * Attribute reads end in read(); requests to set a value or perform an action get an error code.
 */
#include "Platform/QtAccessibilityAxBackend.h"

#include "Platform/MainQueue.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QGuiApplication>
#include <future>

namespace {

// Immutable, so it can be passed between threads freely; only resolving the id needs the main
// thread. The id counts only for the kind `accessible`; the other two kinds are created with 0.
class QtAccessibleElement final : public AXUIElementObject {
public:
    enum class Kind { systemWide, application, accessible };
    QtAccessibleElement(Kind kind, QAccessible::Id id) : kind(kind), id(id) {}
    // Two wrappers made at different times for the same object are equal. The kind is compared as
    // well, because the application and system-wide elements share the id 0. An element of another
    // backend fails the cast and is unequal.
    bool equals(const AXUIElementObject& other) const override {
        const auto* element = dynamic_cast<const QtAccessibleElement*>(&other);
        return element && element->kind == kind && element->id == id;
    }
    // Built from the same two fields as equals(), so equal elements have equal hashes.
    std::size_t hashValue() const override { return std::hash<QAccessible::Id>()(id) ^ std::size_t(kind); }

    const Kind kind;
    const QAccessible::Id id;
};

// Null for an empty element and for one that another backend made; the public methods use this to
// refuse elements that are not theirs.
const QtAccessibleElement* qtElement(const AXUIElement& element) {
    return dynamic_cast<const QtAccessibleElement*>(element.get());
}

// Asking for the unique id also registers the interface with Qt, which is what lets resolve() find
// it again later. A null or invalid interface gives a null element, which callers turn into "no
// value".
AXUIElement wrap(QAccessibleInterface* interface) {
    if (!interface || !interface->isValid()) {
        return nullptr;
    }
    return std::make_shared<QtAccessibleElement>(QtAccessibleElement::Kind::accessible,
                                                 QAccessible::uniqueId(interface));
}

QAccessibleInterface* applicationInterface() {
    return QCoreApplication::instance() ? QAccessible::queryAccessibleInterface(QCoreApplication::instance())
                                        : nullptr;
}

// The pointer returned is meant for use within the current main-thread call and must not be
// stored, since Qt deletes the interface along with its object. Null means that the element is
// gone, that no application object exists, or that the element is the system-wide one, which has
// no interface.
QAccessibleInterface* resolve(const QtAccessibleElement& element) {
    if (element.kind == QtAccessibleElement::Kind::application) {
        return applicationInterface();
    }
    if (element.kind == QtAccessibleElement::Kind::systemWide) {
        return nullptr;
    }
    QAccessibleInterface* interface = QAccessible::accessibleInterface(element.id);
    return interface && interface->isValid() ? interface : nullptr;
}

bool isPassword(QAccessibleInterface* interface) {
    return interface->state().passwordEdit;
}

// Several Qt roles share one AX role, so the mapping cannot be reversed: a page tab and a radio
// button both read as AXRadioButton. valueOf() and read() compare against these strings, so
// renaming one here changes which value or title an element reports.
QString axRole(QAccessibleInterface* interface) {
    const auto text = [](const char* role) { return QString::fromLatin1(role); };
    switch (interface->role()) {
    case QAccessible::Application:
        return text("AXApplication");
    case QAccessible::Window:
    case QAccessible::Dialog:
    case QAccessible::AlertMessage:
        return text("AXWindow");
    case QAccessible::Button:
        return text("AXButton");
    case QAccessible::ButtonMenu:
        return text("AXMenuButton");
    case QAccessible::CheckBox:
        return text("AXCheckBox");
    case QAccessible::RadioButton:
    case QAccessible::PageTab:
        return text("AXRadioButton");
    case QAccessible::ComboBox:
        // Qt has one role for both kinds of combo box; the editable state tells a field with a
        // list from a plain pop-up choice.
        return interface->state().editable ? text("AXComboBox") : text("AXPopUpButton");
    case QAccessible::EditableText:
        return interface->state().multiLine ? text("AXTextArea") : text("AXTextField");
    case QAccessible::StaticText:
        return text("AXStaticText");
    case QAccessible::Link:
        return text("AXLink");
    case QAccessible::Graphic:
        return text("AXImage");
    case QAccessible::MenuBar:
        return text("AXMenuBar");
    case QAccessible::PopupMenu:
        return text("AXMenu");
    case QAccessible::MenuItem:
        return text("AXMenuItem");
    case QAccessible::ScrollBar:
        return text("AXScrollBar");
    case QAccessible::Slider:
    case QAccessible::Dial:
        return text("AXSlider");
    case QAccessible::SpinBox:
        return text("AXIncrementor");
    case QAccessible::ProgressBar:
        return text("AXProgressIndicator");
    case QAccessible::List:
        return text("AXList");
    case QAccessible::Table:
        return text("AXTable");
    case QAccessible::Tree:
        return text("AXOutline");
    case QAccessible::Row:
    case QAccessible::TreeItem:
        return text("AXRow");
    case QAccessible::Cell:
    case QAccessible::ListItem:
    case QAccessible::ColumnHeader:
    case QAccessible::RowHeader:
        return text("AXCell");
    case QAccessible::PageTabList:
        return text("AXTabGroup");
    case QAccessible::ToolBar:
        return text("AXToolbar");
    case QAccessible::Splitter:
        return text("AXSplitGroup");
    case QAccessible::Separator:
        return text("AXSplitter");
    case QAccessible::WebDocument:
        return text("AXWebArea");
    case QAccessible::Heading:
        return text("AXHeading");
    case QAccessible::ToolTip:
        return text("AXHelpTag");
    default:
        return text("AXGroup");
    }
}

// Password fields keep the role of a text field and are told apart only by this subrole. Most
// roles have none, which read() reports as "no value".
std::optional<QString> axSubrole(QAccessibleInterface* interface) {
    if (interface->role() == QAccessible::EditableText && isPassword(interface)) {
        return QStringLiteral("AXSecureTextField");
    }
    if (interface->role() == QAccessible::Window) {
        return QStringLiteral("AXStandardWindow");
    }
    if (interface->role() == QAccessible::Dialog) {
        return QStringLiteral("AXDialog");
    }
    return std::nullopt;
}

AXReply<AXObject> failure(AXError error) {
    return {error, std::nullopt};
}
AXReply<AXObject> success(AXObject value) {
    return {kAXErrorSuccess, std::move(value)};
}
// Qt returns an empty string for a text that is not set, so an empty one is reported as a missing
// value instead of as a successful empty string.
AXReply<AXObject> nonEmpty(const QString& text) {
    return text.isEmpty() ? failure(kAXErrorNoValue) : success(text);
}

// Children that are null or no longer valid are left out, so the list can be shorter than
// childCount() and a position in it is not a Qt child index.
AXArray children(QAccessibleInterface* interface, bool visibleOnly) {
    AXArray list;
    const int count = interface->childCount();
    for (int i = 0; i < count; ++i) {
        QAccessibleInterface* child = interface->child(i);
        if (!child || !child->isValid() || (visibleOnly && child->state().invisible)) {
            continue;
        }
        if (auto element = wrap(child)) {
            list.emplace_back(std::move(element));
        }
    }
    return list;
}

// The order of the checks decides the answer: password first, then the checked state, then a
// number, then the text content, then Qt's plain value text.
AXReply<AXObject> valueOf(QAccessibleInterface* interface, const QString& role) {
    // Must stay ahead of the text interface below, so that the content of a password field is not
    // read at all.
    if (isPassword(interface)) {
        return failure(kAXErrorNoValue);
    }
    // The state is reported as a number, 1 for checked and 0 for not, before any value interface
    // is asked.
    if (role == QLatin1String("AXCheckBox") || role == QLatin1String("AXRadioButton")) {
        return success(AXNumber{interface->state().checked ? 1.0 : 0.0});
    }
    if (QAccessibleValueInterface* value = interface->valueInterface()) {
        return success(AXNumber{value->currentValue().toDouble()});
    }
    // An empty text field succeeds with an empty string here, unlike the plain value text at the
    // end, where empty means "no value".
    if (QAccessibleTextInterface* text = interface->textInterface()) {
        return success(text->text(0, text->characterCount()));
    }
    const QString valueText = interface->text(QAccessible::Value);
    // A label's visible text is its Qt name. It is given as the value, and read() in turn answers
    // no title for static text, so the same words are not reported twice.
    if (role == QLatin1String("AXStaticText") && valueText.isEmpty()) {
        return nonEmpty(interface->text(QAccessible::Name));
    }
    return nonEmpty(valueText);
}

// An active window wins wherever it stands in the list. With a hidden window, a visible one and an
// active one, in that order, the third is returned; if none is active, the second. Null when there
// is neither.
QAccessibleInterface* chosenWindow(QAccessibleInterface* application) {
    QAccessibleInterface* firstVisible = nullptr;
    for (int i = 0; i < application->childCount(); ++i) {
        QAccessibleInterface* window = application->child(i);
        if (!window || !window->isValid()) {
            continue;
        }
        if (window->state().active) {
            return window;
        }
        if (!firstVisible && !window->state().invisible) {
            firstVisible = window;
        }
    }
    return firstVisible;
}

// Must run on the main thread, since it uses Qt interfaces directly. An unknown attribute gives
// "unsupported", a known one without content "no value", and a vanished object "invalid element",
// so callers can tell the three apart.
AXReply<AXObject> read(const QtAccessibleElement& element, const QString& attribute) {
    // Checked before resolve(), which gives null for this kind and would make it look like a
    // vanished element.
    if (element.kind == QtAccessibleElement::Kind::systemWide) {
        return failure(kAXErrorAttributeUnsupported);
    }
    QAccessibleInterface* interface = resolve(element);
    if (!interface) {
        return failure(kAXErrorInvalidUIElement);
    }
    const auto is = [&](const char* name) { return attribute == QLatin1String(name); };
    // These attributes exist only on the application element. Others fall through to the general
    // ones below, so its role, title and children are read like those of any element.
    if (element.kind == QtAccessibleElement::Kind::application) {
        if (is("AXFocusedWindow") || is("AXMainWindow")) {
            // The focused and the main window are the same choice here, and it may be a window
            // that is merely visible while none is active.
            auto window = wrap(chosenWindow(interface));
            return window ? success(window) : failure(kAXErrorNoValue);
        }
        if (is("AXFocusedUIElement")) {
            auto focused = wrap(interface->focusChild());
            return focused ? success(focused) : failure(kAXErrorNoValue);
        }
        if (is("AXWindows")) {
            return success(children(interface, false));
        }
    }
    const QString role = axRole(interface);
    if (is("AXRole")) {
        return success(role);
    }
    if (is("AXSubrole")) {
        const auto subrole = axSubrole(interface);
        return subrole ? success(*subrole) : failure(kAXErrorNoValue);
    }
    if (is("AXTitle")) {
        return role == QLatin1String("AXStaticText") ? failure(kAXErrorNoValue)
                                                     : nonEmpty(interface->text(QAccessible::Name));
    }
    if (is("AXDescription")) {
        return nonEmpty(interface->text(QAccessible::Description));
    }
    if (is("AXHelp")) {
        return nonEmpty(interface->text(QAccessible::Help));
    }
    if (is("AXValue")) {
        return valueOf(interface, role);
    }
    if (is("AXEnabled")) {
        return success(!interface->state().disabled);
    }
    if (is("AXFocused")) {
        return success(bool(interface->state().focused));
    }
    // Qt gives the rectangle in screen coordinates. All three attributes are cut from one reading
    // and differ only in the type of the box.
    if (is("AXPosition") || is("AXSize") || is("AXFrame")) {
        const QRectF frame = interface->rect();
        if (is("AXPosition")) {
            return success(AXValueBox{AXValueType::cgPoint, frame.topLeft()});
        }
        if (is("AXSize")) {
            return success(AXValueBox{AXValueType::cgSize, frame.size()});
        }
        return success(AXValueBox{AXValueType::cgRect, frame});
    }
    if (is("AXChildren") || is("AXChildrenInNavigationOrder")) {
        return success(children(interface, false));
    }
    if (is("AXVisibleChildren")) {
        return success(children(interface, true));
    }
    if (is("AXParent")) {
        auto parent = wrap(interface->parent());
        return parent ? success(parent) : failure(kAXErrorNoValue);
    }
    if (is("AXSelectedText")) {
        QAccessibleTextInterface* text = interface->textInterface();
        // A password field is treated as if it had no selection attribute, so its selected
        // characters are not handed out.
        if (!text || isPassword(interface)) {
            return failure(kAXErrorAttributeUnsupported);
        }
        // No selection is a successful empty string: the attribute exists, but nothing is
        // selected.
        if (text->selectionCount() <= 0) {
            return success(QString());
        }
        int start = 0;
        int end = 0;
        // Only the first selection is read when the text has several.
        text->selection(0, &start, &end);
        return success(text->text(start, end));
    }
    return failure(kAXErrorAttributeUnsupported);
}

// Press and toggle both become AXPress, so the two cannot be told apart by the result. A name
// without a counterpart gets the prefix and an upper-case first letter: "scrollUp" becomes
// "AXScrollUp".
QString axAction(const QString& name) {
    if (name == QAccessibleActionInterface::pressAction() ||
        name == QAccessibleActionInterface::toggleAction()) {
        return QStringLiteral("AXPress");
    }
    if (name == QAccessibleActionInterface::showMenuAction()) {
        return QStringLiteral("AXShowMenu");
    }
    if (name == QAccessibleActionInterface::increaseAction()) {
        return QStringLiteral("AXIncrement");
    }
    if (name == QAccessibleActionInterface::decreaseAction()) {
        return QStringLiteral("AXDecrement");
    }
    if (name == QAccessibleActionInterface::setFocusAction()) {
        return QStringLiteral("AXRaise");
    }
    return QStringLiteral("AX") + name.left(1).toUpper() + name.mid(1);
}

// Runs the work on the main thread: at once there, else queued there with a bounded wait.
template <typename Reply, typename Work>
Reply onMainThread(const AXUIElement& element, std::chrono::milliseconds timeout, Work work) {
    // Refused on the calling thread, before anything is queued. The later cast inside the queued
    // work relies on this check, as it does not test for null.
    const QtAccessibleElement* own = qtElement(element);
    if (!own) {
        return Reply{kAXErrorIllegalArgument, std::nullopt};
    }
    // Queueing from the main thread and then waiting would block the very loop that has to run the
    // work, until the time ran out.
    if (MainQueue::isMainThread()) {
        return work(*own);
    }
    // Without an application the main queue drops the work, and the wait below would last its full
    // time for nothing.
    if (!QCoreApplication::instance()) {
        return Reply{kAXErrorAPIDisabled, std::nullopt};
    }
    // Shared between the caller and the queued work: after a timeout the caller is gone, but the
    // work still runs and needs a promise to fill.
    auto promise = std::make_shared<std::promise<Reply>>();
    auto future = promise->get_future();
    // The element and the work are captured by value for the same reason; references would dangle
    // once the caller has given up.
    MainQueue::async([promise, element, work] { promise->set_value(work(*qtElement(element))); });
    // A busy main thread costs the caller at most the timeout. The work is not withdrawn, and its
    // late result is discarded with the promise.
    if (future.wait_for(timeout) != std::future_status::ready) {
        return Reply{kAXErrorCannotComplete, std::nullopt};
    }
    return future.get();
}

} // namespace

QtAccessibilityAxBackend::QtAccessibilityAxBackend(std::chrono::milliseconds timeout) : timeout_(timeout) {}

// True only for elements created here; neither resolves the element nor tells whether its object
// still exists.
bool QtAccessibilityAxBackend::owns(const AXUIElement& element) {
    return qtElement(element) != nullptr;
}

// The process identifier is not looked at: the element stands for the application of this process.
AXUIElement QtAccessibilityAxBackend::createApplication(qint64 /*processIdentifier*/) {
    return std::make_shared<QtAccessibleElement>(QtAccessibleElement::Kind::application, 0);
}

AXUIElement QtAccessibilityAxBackend::createSystemWide() {
    return std::make_shared<QtAccessibleElement>(QtAccessibleElement::Kind::systemWide, 0);
}

AXReply<AXObject> QtAccessibilityAxBackend::copyAttributeValue(const AXUIElement& element,
                                                               const QString& attribute) {
    // The attribute is copied into the work, which may run after this call has timed out and
    // returned.
    return onMainThread<AXReply<AXObject>>(
        element, timeout_, [attribute](const QtAccessibleElement& e) { return read(e, attribute); });
}

// All attributes are read in one visit to the main thread, so one timeout covers the whole list
// and the event loop does not run between the reads.
AXReply<AXArray> QtAccessibilityAxBackend::copyMultipleAttributeValues(const AXUIElement& element,
                                                                       const QStringList& attributes) {
    return onMainThread<AXReply<AXArray>>(element, timeout_, [attributes](const QtAccessibleElement& e) {
        // A vanished element fails the whole call instead of giving a list of equal errors. The
        // system-wide element is let through because it never resolves; each of its attributes
        // then yields a boxed "unsupported".
        if (e.kind != QtAccessibleElement::Kind::systemWide && !resolve(e)) {
            return AXReply<AXArray>{kAXErrorInvalidUIElement, std::nullopt};
        }
        AXArray values;
        for (const QString& attribute : attributes) {
            auto reply = read(e, attribute);
            // A failed attribute keeps its place as a boxed error, so result i belongs to
            // attribute i. AXRole and AXSubrole of a button give "AXButton" and a boxed "no
            // value".
            values.push_back(reply.error == kAXErrorSuccess ? std::move(*reply.value)
                                                            : axBoxedError(reply.error));
        }
        return AXReply<AXArray>{kAXErrorSuccess, std::move(values)};
    });
}

AXReply<AXArray> QtAccessibilityAxBackend::copyAttributeValues(const AXUIElement& element,
                                                               const QString& attribute, qint64 index,
                                                               qint64 maxValues) {
    // Negative bounds are refused first, even for an element that is not ours, and without a visit
    // to the main thread.
    if (index < 0 || maxValues < 0) {
        return {kAXErrorIllegalArgument, std::nullopt};
    }
    return arraySlice(copyAttributeValue(element, attribute), index, maxValues);
}

// No parameterized attribute is offered, so only the owner of the element matters. This needs no
// interface and is answered on the calling thread, like the other methods that do not use
// onMainThread().
AXReply<AXObject> QtAccessibilityAxBackend::copyParameterizedAttributeValue(const AXUIElement& element,
                                                                            const QString& /*attribute*/,
                                                                            const AXObject& /*parameter*/) {
    return qtElement(element) ? AXReply<AXObject>{kAXErrorParameterizedAttributeUnsupported, std::nullopt}
                              : AXReply<AXObject>{kAXErrorIllegalArgument, std::nullopt};
}

// Reads the whole attribute and counts it, so it costs as much as fetching the list. The count can
// be outdated by the time the items are fetched.
AXReply<qint64> QtAccessibilityAxBackend::getAttributeValueCount(const AXUIElement& element,
                                                                 const QString& attribute) {
    auto reply = copyAttributeValue(element, attribute);
    if (reply.error != kAXErrorSuccess) {
        return {reply.error, std::nullopt};
    }
    // An attribute that exists but is not a list, such as AXRole, is answered as an illegal
    // argument and not as a count of 1.
    const AXArray* array = std::get_if<AXArray>(&reply.value->value);
    return array ? AXReply<qint64>{kAXErrorSuccess, qint64(array->size())}
                 : AXReply<qint64>{kAXErrorIllegalArgument, std::nullopt};
}

AXReply<AXArray> QtAccessibilityAxBackend::copyAttributeNames(const AXUIElement& element) {
    return onMainThread<AXReply<AXArray>>(element, timeout_, [](const QtAccessibleElement& e) {
        QAccessibleInterface* interface = resolve(e);
        if (!interface) {
            return AXReply<AXArray>{kAXErrorInvalidUIElement, std::nullopt};
        }
        AXArray names;
        // The same list for each element that resolves, whatever its role. A listed name can still
        // answer "no value", as AXSubrole does for a button.
        for (const char* name :
             {"AXRole", "AXSubrole", "AXTitle", "AXDescription", "AXHelp", "AXValue", "AXEnabled",
              "AXFocused", "AXPosition", "AXSize", "AXFrame", "AXChildren", "AXParent"}) {
            names.emplace_back(QString::fromLatin1(name));
        }
        return AXReply<AXArray>{kAXErrorSuccess, std::move(names)};
    });
}

AXReply<AXArray> QtAccessibilityAxBackend::copyActionNames(const AXUIElement& element) {
    return onMainThread<AXReply<AXArray>>(element, timeout_, [](const QtAccessibleElement& e) {
        QAccessibleInterface* interface = resolve(e);
        if (!interface) {
            return AXReply<AXArray>{kAXErrorInvalidUIElement, std::nullopt};
        }
        AXArray names;
        // An element without an action interface succeeds with an empty list, which is different
        // from the error for a vanished one.
        if (QAccessibleActionInterface* actions = interface->actionInterface()) {
            for (const QString& name : actions->actionNames()) {
                names.emplace_back(axAction(name));
            }
        }
        return AXReply<AXArray>{kAXErrorSuccess, std::move(names)};
    });
}

// The empty list agrees with copyParameterizedAttributeValue(), which supports none.
AXReply<AXArray> QtAccessibilityAxBackend::copyParameterizedAttributeNames(const AXUIElement& element) {
    return qtElement(element) ? AXReply<AXArray>{kAXErrorSuccess, AXArray()}
                              : AXReply<AXArray>{kAXErrorIllegalArgument, std::nullopt};
}

// Nothing is written: an element of ours answers that the attribute is unsupported, any other that
// the argument is illegal.
AXError QtAccessibilityAxBackend::setAttributeValue(const AXUIElement& element, const QString& /*attribute*/,
                                                    const AXObject& /*value*/) {
    return qtElement(element) ? kAXErrorAttributeUnsupported : kAXErrorIllegalArgument;
}

// The names from copyActionNames() are for information; performing one is answered as unsupported.
AXError QtAccessibilityAxBackend::performAction(const AXUIElement& element, const QString& /*action*/) {
    return qtElement(element) ? kAXErrorActionUnsupported : kAXErrorIllegalArgument;
}

// Starts at the given element and goes down to the deepest child under the point. The system-wide
// element does not resolve, so a search has to start from the application or from an element
// inside it.
AXReply<AXUIElement> QtAccessibilityAxBackend::copyElementAtPosition(const AXUIElement& element, float x,
                                                                     float y) {
    return onMainThread<AXReply<AXUIElement>>(element, timeout_, [x, y](const QtAccessibleElement& e) {
        QAccessibleInterface* current = resolve(e);
        if (!current) {
            return AXReply<AXUIElement>{kAXErrorInvalidUIElement, std::nullopt};
        }
        // Qt takes whole screen coordinates, so 10.6 is looked up as 11.
        const QPoint point(qRound(x), qRound(y));
        // Ends normally at the first level without a child at the point; the bound stops the
        // descent if an interface keeps returning a child, itself included.
        for (int depth = 0; depth < 1000; ++depth) {
            QAccessibleInterface* child = current->childAt(point.x(), point.y());
            if (!child || !child->isValid()) {
                break;
            }
            current = child;
        }
        // If no child was hit, the application is not reported as the element at the point and the
        // answer is "no value". Any other starting element is its own answer, even though the
        // point was not tested against its frame.
        auto found = current == resolve(e) && e.kind == QtAccessibleElement::Kind::application
                         ? nullptr
                         : wrap(current);
        return found ? AXReply<AXUIElement>{kAXErrorSuccess, found}
                     : AXReply<AXUIElement>{kAXErrorNoValue, std::nullopt};
    });
}

// Elements made here belong to this process, so no lookup is needed, and the answer stays the same
// after the widget has gone.
AXReply<qint64> QtAccessibilityAxBackend::getPid(const AXUIElement& element) {
    return qtElement(element) ? AXReply<qint64>{kAXErrorSuccess, QCoreApplication::applicationPid()}
                              : AXReply<qint64>{kAXErrorIllegalArgument, std::nullopt};
}
