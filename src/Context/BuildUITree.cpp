/*
 * Turns one window of another application into a UITree by walking it with an explicit stack: an
 * element is popped, added under its parent, and its children are pushed only if the tree accepted
 * it and finds it visible. Two batches run beside the walk: child lists of coming siblings are
 * read ahead and used up by children(), and texts are gathered and fetched later. Safari's address
 * field sets url on the way, which decides how a web area met afterwards is handled. Notion takes
 * a separate path, from the window's centre up to its web area. A failed read below the window
 * only leaves the tree smaller.
 */
#include "Context/BuildUITree.h"

#include "Context/ApplicationFamilies.h"
#include "Context/AxAttributeAccess.h"
#include "Context/ContextServices.h"
#include "Context/FrameGeometry.h"

#include <QElapsedTimer>

namespace {

using ElementPtr = std::shared_ptr<UIElement>;

// How many visible elements get their texts read in one batch.
constexpr std::size_t kTextBatchSize = 128;
// How many children of one element a walk reads; how many siblings' child lists it reads at once.
constexpr qint64 kMaxChildren = 1000;
// Counts the element about to be descended, so at most 63 siblings join it in one request.
constexpr std::size_t kChildListBatchSize = 64;

// The host of the browser-based code editor whose page is walked like any other element.
const QString kCodeEditorHost = QStringLiteral("github.dev");

// The elements of a converted list; none when one entry is not an element.
std::optional<std::vector<AXUIElement>> elementsOf(const std::vector<AXConvertedValue>& values) {
    // All or nothing: with entries A, null, C the result is none, not A and C. children() then
    // treats the whole list as unreadable.
    std::vector<AXUIElement> elements;
    elements.reserve(values.size());
    for (const AXConvertedValue& value : values) {
        const auto element = convertAXValue<AXUIElement>(value);
        if (!element || !*element) {
            return std::nullopt;
        }
        elements.push_back(*element);
    }
    return elements;
}

// The attributes to try for the children, best first. children() moves to the next one only when
// the application does not know the current one. The first entry also decides which siblings can
// share a read-ahead batch, since one batch asks for a single attribute.
QStringList childAttributes(const UIElement& element, const RunningApplication& app) {
    const QString& role = element.role();
    const bool jetBrains = isJetBrainsApplication(app);
    if (role == QLatin1String("AXTable") || role == QLatin1String("AXOutline")) {
        return {jetBrains ? QStringLiteral("AXChildren") : QStringLiteral("AXVisibleRows"),
                QStringLiteral("AXChildrenInNavigationOrder"), QStringLiteral("AXChildren")};
    }
    if (role == QLatin1String("AXTabGroup") && jetBrains) {
        return {QStringLiteral("AXVisibleChildren"), QStringLiteral("AXChildrenInNavigationOrder"),
                QStringLiteral("AXChildren")};
    }
    return {QStringLiteral("AXChildrenInNavigationOrder"), QStringLiteral("AXChildren")};
}

// The query covers the whole subtree, not just direct children, because AXImmediateDescendantsOnly
// is false. It returns a flat list, so its callers hang the results directly below the web area.
AXObject searchPredicateParameter() {
    AXArray keys;
    for (const char* key :
         {"AXButtonSearchKey", "AXCheckBoxSearchKey", "AXControlSearchKey", "AXGraphicSearchKey",
          "AXLinkSearchKey", "AXRadioGroupSearchKey", "AXTextFieldSearchKey", "AXKeyboardFocusableSearchKey",
          "AXStaticTextSearchKey", "AXHeadingSearchKey"}) {
        keys.emplace_back(QString::fromLatin1(key));
    }
    AXDictionary parameter;
    parameter.emplace_back(QStringLiteral("AXDirection"), AXObject(QStringLiteral("AXDirectionNext")));
    parameter.emplace_back(QStringLiteral("AXImmediateDescendantsOnly"), AXObject(false));
    parameter.emplace_back(QStringLiteral("AXResultsLimit"), AXObject(AXNumber{-1}));
    parameter.emplace_back(QStringLiteral("AXVisibleOnly"), AXObject(true));
    parameter.emplace_back(QStringLiteral("AXSearchKey"), AXObject(std::move(keys)));
    return parameter;
}

bool isCodeEditorPage(const std::optional<QUrl>& url) {
    if (!url) {
        return false;
    }
    QString host = url->host();
    if (host.startsWith(QLatin1String("www."))) {
        host = host.mid(4);
    }
    return !host.isEmpty() && host == kCodeEditorHost;
}

} // namespace

BuildUITree::BuildUITree(bool fetchSearchAttributes, bool useSearchPredicate, std::optional<QUrl> url)
    : url(std::move(url)), fetchSearchAttributes_(fetchSearchAttributes),
      useSearchPredicate_(useSearchPredicate) {}

// Unlike elementsOf(), this skips an element that cannot be read and keeps the rest, so the result
// can be shorter than the input and positions in the two need not match.
std::vector<ElementPtr> BuildUITree::readElements(const std::vector<AXUIElement>& elements) const {
    std::vector<ElementPtr> result;
    result.reserve(elements.size());
    for (const AXUIElement& element : elements) {
        if (auto snapshot = UIElement::fromElement(element, fetchSearchAttributes_)) {
            result.push_back(std::move(snapshot));
        }
    }
    return result;
}

// Gives the children from the first attribute the application supports. They are light elements,
// so the walk fetches texts separately. An empty list that was read successfully is final and does
// not lead to the next attribute.
std::vector<ElementPtr> BuildUITree::children(const UIElement& element, const RunningApplication& app,
                                              ChildLists* ahead) {
    if (!element.ref()) {
        return {};
    }
    const QStringList attributes = childAttributes(element, app);
    for (const QString& attribute : attributes) {
        std::optional<Result<std::vector<AXConvertedValue>, AXError>> readAhead;
        // Read-ahead lists were asked for with the first attribute only, so a fallback attribute
        // is read directly. The entry is moved out and erased, since a moved-from list must not be
        // found again.
        if (ahead && attribute == attributes.front()) {
            if (const auto found = ahead->find(element.id()); found != ahead->end()) {
                readAhead.emplace(std::move(found->second));
                ahead->erase(found);
            }
        }
        auto values = readAhead ? std::move(*readAhead)
                                : AxAccess::attributeValuesResult(element.ref(), attribute, kMaxChildren);
        if (!values) {
            const AXError code = values.error();
            // These codes mean the attribute itself is not available here, so another may work.
            // Any other error ends the attempt, which avoids repeating a failing request for each
            // remaining attribute.
            if (code == kAXErrorAttributeUnsupported || code == kAXErrorNotImplemented ||
                code == kAXErrorIllegalArgument) {
                continue;
            }
            return {};
        }
        const auto elements = elementsOf(values.value());
        if (!elements) {
            return {};
        }
        return UIElement::fromLightElements(*elements);
    }
    return {};
}

std::vector<ElementPtr> BuildUITree::searchPredicateChildren(const UIElement& element) {
    if (!element.ref()) {
        return {};
    }
    // readElements() fetches the texts of the results itself when fetchSearchAttributes_ is on, so
    // callers need not queue them for the text batches.
    const auto found = AxAccess::parameterizedAttribute<std::vector<AXUIElement>>(
        element.ref(), QStringLiteral("AXUIElementsForSearchPredicate"), searchPredicateParameter());
    if (!found) {
        return {};
    }
    return readElements(*found);
}

std::shared_ptr<UITree> BuildUITree::buildWindowTree(const AXUIElement& windowElement,
                                                     const RunningApplication& app) {
    auto window = UIElement::fromElement(windowElement);
    return window ? buildWindowTree(window, app) : nullptr;
}

std::shared_ptr<UITree> BuildUITree::buildWindowTree(const ElementPtr& window,
                                                     const RunningApplication& app) {
    // Cleared before the Notion branch too, so a flag left by an earlier build on this instance
    // does not survive into a tree that runs without limits.
    truncated_ = false;
    if (isNotionApplication(app)) {
        return buildWebAreaTree(window, app);
    }
    QElapsedTimer clock;
    clock.start();
    // Tested once per popped element, not during a read, so one slow answer can run past
    // timeBudget. With the default limit, the walk stops as soon as tree.count() is 20000 and
    // elements remain on the stack.
    const auto overLimit = [&](const UITree& tree) {
        if (tree.count() >= maxElements || std::chrono::milliseconds(clock.elapsed()) >= timeBudget) {
            truncated_ = true;
            return true;
        }
        return false;
    };

    auto tree = UITree::make(window);
    // The texts of the visible elements are read together, a batch at a time, and always before
    // the walk ends; nothing the walk decides depends on them.
    std::vector<ElementPtr> textsToRead;
    const auto readTexts = [&] {
        UIElement::fetchSearchAttributes(textsToRead);
        textsToRead.clear();
    };
    // Pairs of an element still to be visited and its parent. The parent is kept because add()
    // needs it and because readChildListsAhead() recognises siblings by it.
    std::vector<std::pair<ElementPtr, ElementPtr>> stack;
    // When an element is about to be descended, the child lists of the siblings after it on the
    // stack are asked for in the same batch (the walk descends most of them right after).
    ChildLists ahead;
    const auto readChildListsAhead = [&](const ElementPtr& element, const ElementPtr& parent) {
        // A hit means an earlier sibling's batch already covered this element. With 100 matching
        // siblings that all get descended, the first asks for 64 lists and the 65th starts the
        // next batch.
        if (ahead.count(element->id()) > 0 || !element->ref()) {
            return;
        }
        const QString attribute = childAttributes(*element, app).front();
        std::vector<ElementPtr> batch{element};
        // The element itself is already popped, so its remaining siblings lie together on top of
        // the stack, next one first. The scan ends at the first entry with another parent. A
        // sibling that would start with a different attribute, such as a table among groups, is
        // passed over and read on its own turn.
        for (auto it = stack.rbegin();
             it != stack.rend() && it->second == parent && batch.size() < kChildListBatchSize; ++it) {
            const ElementPtr& sibling = it->first;
            if (sibling->ref() && sibling->role() != QLatin1String("AXImage") &&
                ahead.count(sibling->id()) == 0 && childAttributes(*sibling, app).front() == attribute) {
                batch.push_back(sibling);
            }
        }
        std::vector<AXUIElement> refs;
        refs.reserve(batch.size());
        for (const ElementPtr& each : batch) {
            refs.push_back(each->ref());
        }
        auto lists = AxAccess::attributeValuesResults(refs, attribute, kMaxChildren);
        // Results are matched to elements by position, so refs must keep the order of batch. Lists
        // of siblings that turn out invisible stay unused until the walk ends.
        for (std::size_t i = 0; i < batch.size() && i < lists.size(); ++i) {
            ahead.emplace(batch[i]->id(), std::move(lists[i]));
        }
    };
    const auto pushChildren = [&](const ElementPtr& parent) {
        auto kids = children(*parent, app, &ahead);
        // Pushed in reverse so that they pop in order: children A, B, C go in as C, B, A, and A
        // with everything below it is visited before B.
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
            stack.emplace_back(std::move(*it), parent);
        }
    };
    pushChildren(window);
    const bool safari = isSafariApplication(app);
    while (!stack.empty()) {
        if (overLimit(*tree)) {
            break;
        }
        // The pair is moved out before pop_back() destroys it. The pop must also come before
        // readChildListsAhead(), which expects only the siblings on top.
        auto [element, parent] = std::move(stack.back());
        stack.pop_back();
        // An element the tree refuses is dropped with its whole subtree, because its children are
        // never asked for.
        if (!tree->add(element, *parent)) {
            continue;
        }
        // An invisible element stays in the tree, but without a text read and without descendants.
        if (!tree->isVisible(*element)) {
            continue;
        }
        const bool addressField =
            safari && element->role() == QLatin1String("AXTextField") &&
            element->identifier == QStringLiteral("WEB_BROWSER_ADDRESS_AND_SEARCH_FIELD");
        if (fetchSearchAttributes_) {
            textsToRead.push_back(element);
            // The address field does not wait for a full batch: its value is needed just below,
            // and url must be set before a web area is reached.
            if (addressField || textsToRead.size() >= kTextBatchSize) {
                readTexts();
            }
        }
        if (addressField) {
            // Covers a walk without search attributes and a batch that brought no value.
            if (!element->value && element->ref()) {
                element->value = AxAccess::attribute<QString>(element->ref(), QStringLiteral("AXValue"));
            }
            if (element->value) {
                // Strict parsing rejects typed search words such as "two words" because of the
                // space, and url then keeps its earlier value.
                const QUrl parsed(*element->value, QUrl::StrictMode);
                if (parsed.isValid()) {
                    url = parsed;
                }
            }
        }
        if (element->role() == QLatin1String("AXImage")) {
            continue;
        }
        // The code editor exception holds only in Safari, where the walk learns the address. In
        // another browser, a web area is queried even if url names that host.
        const bool query = useSearchPredicate_ && element->role() == QLatin1String("AXWebArea") &&
                           !(safari && isCodeEditorPage(url));
        if (query) {
            for (const ElementPtr& found : searchPredicateChildren(*element)) {
                tree->add(found, *element);
            }
            continue;
        }
        // Must run before pushChildren(), which takes its list from ahead and then buries the
        // siblings under the new children.
        readChildListsAhead(element, parent);
        pushChildren(element);
    }
    // Also reached after a limit broke the loop, so elements already in the tree still get their
    // texts.
    readTexts();
    return tree;
}

// Each failure returns what has been gathered so far, at least the window itself. The search query
// is used here whatever useSearchPredicate_ says.
std::shared_ptr<UITree> BuildUITree::buildWebAreaTree(const ElementPtr& window,
                                                      const RunningApplication& app) {
    auto tree = UITree::make(window);
    if (window->ref()) {
        const auto buttons = AxAccess::multipleAttributeValues(
            window->ref(), {QStringLiteral("AXCloseButton"), QStringLiteral("AXMinimizeButton"),
                            QStringLiteral("AXFullScreenButton")});
        if (buttons) {
            for (const AXConvertedValue& value : *buttons) {
                const auto button = convertAXValue<AXUIElement>(value);
                if (button && *button) {
                    if (auto snapshot = UIElement::fromElement(*button)) {
                        tree->add(snapshot, *window);
                    }
                }
            }
        }
    }
    const auto backend = sharedAxBackend();
    const AXUIElement applicationElement =
        backend ? backend->createApplication(app.processIdentifier) : nullptr;
    // A window at (100, 50) sized 800 by 600 is probed at (500, 350).
    const QPointF center = rectCenter(window->frame());
    const auto hit = AxAccess::elementAtPosition(applicationElement, center.x(), center.y());
    if (!hit || !*hit) {
        return tree;
    }
    ElementPtr current = UIElement::fromElement(*hit);
    // The climb ends at the top of the hierarchy; the step bound only guards against a parent
    // chain that loops.
    for (int step = 0; current && current->role() != QLatin1String("AXWebArea"); ++step) {
        if (step >= 10000) {
            return tree;
        }
        const auto parent = AxAccess::attribute<AXUIElement>(current->ref(), QStringLiteral("AXParent"));
        // A light read is enough for the climb, which compares only the role. The nearest
        // enclosing web area wins, and it may be the hit element itself.
        current = parent && *parent ? UIElement::fromLightElement(*parent) : nullptr;
    }
    if (!current) {
        return tree;
    }
    tree->add(current, *window);
    for (const ElementPtr& found : searchPredicateChildren(*current)) {
        tree->add(found, *current);
    }
    return tree;
}
