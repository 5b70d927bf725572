/*
 * Checks how the address shown by a browser is read from its accessibility tree, with a fake
 * backend in place of a running browser. The fixture builds an application with a focused window
 * and a toolbar, each test hangs more elements below them, and address() then runs a search over
 * that tree. The document of a web area comes first, and a text field of the browser's own
 * interface is the fallback. The order in which elements are added is their order as children, and
 * some expectations depend on it.
 */
#include "Platform/linux/AccessibilityBrowserUrlSource.h"

#include "support/FakeAxBackend.h"

#include <gtest/gtest.h>

namespace {

AXObject size(double width, double height) {
    return AXValueBox{AXValueType::cgSize, QSizeF(width, height)};
}

class AccessibilityBrowserUrlSourceTest : public ::testing::Test {
protected:
    // Builds the smallest tree the search can start from. The window is reached through the
    // application's AXFocusedWindow and has no parent here, while the toolbar is an ordinary child
    // of the window.
    void SetUp() override {
        backend = std::make_shared<FakeAxBackend>();
        application = backend->addElement(QStringLiteral("browser"));
        // The key has to equal the process number that address() passes, or the source finds no
        // application.
        backend->applications[500] = application;
        window = add(QStringLiteral("AXWindow"), {});
        backend->set(application, QStringLiteral("AXFocusedWindow"), window);
        toolbar = add(QStringLiteral("AXToolbar"), window);
    }

    AXUIElement add(const QString& role, const AXUIElement& parent) {
        AXUIElement element = backend->addElement(role);
        backend->set(element, QStringLiteral("AXRole"), role);
        // A size other than zero makes the element count as shown; tests that need a hidden one
        // overwrite it with 0 by 0.
        backend->set(element, QStringLiteral("AXSize"), size(100, 50));
        if (parent) {
            // Taken by reference, so that the child added below lands in the backend's own element
            // and not in a copy.
            auto& attributes = backend->element(parent).attributes;
            const QString children = QStringLiteral("AXChildren");
            // The child list is created with the first child, so an element without children has
            // no AXChildren attribute at all.
            if (!attributes.count(children)) {
                attributes[children] = AXObject(AXArray());
            }
            std::get<AXArray>(std::get<AXObject>(attributes[children]).value).push_back(element);
        }
        return element;
    }

    // Makes a new source for each call, so a test can change the tree or the element limit between
    // two calls and nothing carries over from the earlier search.
    std::optional<QString> address(int maxElements = 4000) {
        AccessibilityBrowserUrlSource source(backend, std::chrono::milliseconds(4000), maxElements);
        return source.currentAddress(RunningApplication{500, QStringLiteral("Chromium"),
                                                        QStringLiteral("org.chromium.Chromium"),
                                                        std::nullopt},
                                     BrowserAddressKind::activeTabOfFrontWindow);
    }

    std::shared_ptr<FakeAxBackend> backend;
    AXUIElement application;
    AXUIElement window;
    AXUIElement toolbar;
};

TEST_F(AccessibilityBrowserUrlSourceTest, ShownDocumentWinsOverHiddenTabsAndTheAddressField) {
    const AXUIElement field = add(QStringLiteral("AXTextField"), toolbar);
    backend->set(field, QStringLiteral("AXDescription"), QStringLiteral("Address and search bar"));
    backend->set(field, QStringLiteral("AXValue"), QStringLiteral("example.org/shown"));
    const AXUIElement content = add(QStringLiteral("AXGroup"), window);
    const AXUIElement hiddenTab = add(QStringLiteral("AXWebArea"), content);
    backend->set(hiddenTab, QStringLiteral("AXDocument"), QStringLiteral("https://example.org/hidden"));
    backend->set(hiddenTab, QStringLiteral("AXSize"), size(0, 0));
    const AXUIElement shownTab = add(QStringLiteral("AXWebArea"), content);
    backend->set(shownTab, QStringLiteral("AXDocument"), QStringLiteral("https://Example.org/shown?q=1"));
    // A web area nested in another one is a frame of that page. It has the default size and so
    // counts as shown, yet its address must not replace the one of the page around it.
    const AXUIElement frame = add(QStringLiteral("AXWebArea"), shownTab);
    backend->set(frame, QStringLiteral("AXDocument"), QStringLiteral("https://ads.example.net/frame"));

    EXPECT_EQ(address(), QStringLiteral("https://Example.org/shown?q=1"));

    // With both tabs at zero size the first one in child order answers, so a hidden document is
    // only a second choice and is not ruled out. The frame inside shownTab still measures 100 by
    // 50 and is passed over again.
    backend->set(shownTab, QStringLiteral("AXSize"), size(0, 0));
    EXPECT_EQ(address(), QStringLiteral("https://example.org/hidden"));
}

TEST_F(AccessibilityBrowserUrlSourceTest, WithoutADocumentTheTopmostFieldOfTheInterfaceTellsTheAddress) {
    struct Field {
        const char* role;
        QPointF position;
        QSizeF size;
        const char* label;
        const char* value;
    };
    struct Case {
        const char* name;
        std::vector<Field> fields;
        std::optional<QString> expected;
    };
    // The smallest y wins, and at the same y the smallest x: 40 beats 700 in the first row, and x
    // = 100 beats 400 where both fields are at y = 40. Labels do not decide, as the address field
    // may be named in another language or not at all. In the fourth row the fields at y = 10
    // (empty) and y = 20 (no size) are skipped, which leaves the one at 40.
    const std::vector<Case> cases = {
        {"labelled in another language, above the find bar",
         {{"AXTextField", {0, 700}, {300, 20}, "Im Text suchen", "needle"},
          {"AXTextField", {120, 40}, {600, 24}, "Adress- und Suchleiste", "127.0.0.1:8080/page"}},
         QStringLiteral("127.0.0.1:8080/page")},
        {"an editable combo box, as Firefox has",
         {{"AXComboBox", {200, 60}, {700, 20}, "", "http://127.0.0.1:8080/page"}},
         QStringLiteral("http://127.0.0.1:8080/page")},
        {"level fields: the left one",
         {{"AXTextField", {400, 40}, {100, 20}, "", "right"},
          {"AXTextField", {100, 40}, {100, 20}, "", "left"}},
         QStringLiteral("left")},
        {"an empty or a hidden field above does not count",
         {{"AXTextField", {0, 10}, {300, 20}, "", ""},
          {"AXTextField", {0, 20}, {0, 0}, "", "hidden"},
          {"AXTextField", {0, 40}, {300, 20}, "", "example.org/a"}},
         QStringLiteral("example.org/a")},
        {"no field", {{"AXButton", {0, 40}, {30, 20}, "Reload", ""}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The test framework has run this once before the test body. Running it again for each row
        // replaces the backend and the whole tree, so the fields of the previous row cannot answer
        // for this one.
        SetUp();
        for (const Field& f : c.fields) {
            const AXUIElement field = add(QString::fromLatin1(f.role), toolbar);
            backend->set(field, QStringLiteral("AXPosition"), AXValueBox{AXValueType::cgPoint, f.position});
            backend->set(field, QStringLiteral("AXSize"), size(f.size.width(), f.size.height()));
            backend->set(field, QStringLiteral("AXTitle"), QString::fromUtf8(f.label));
            backend->set(field, QStringLiteral("AXValue"), QString::fromUtf8(f.value));
        }
        // Every row also gets a page that reports no document, which forces the search to fall
        // back to the fields.
        const AXUIElement blank = add(QStringLiteral("AXWebArea"), window);
        backend->setError(blank, QStringLiteral("AXDocument"), kAXErrorNoValue);
        const AXUIElement pageField = add(QStringLiteral("AXTextField"), blank);
        // At (0, 0) this field would win against all the others by position. It lies inside the
        // web area, though, and a field of the page is not the browser's address field; the row
        // with only a button shows that it is not even a last resort.
        backend->set(pageField, QStringLiteral("AXPosition"),
                     AXValueBox{AXValueType::cgPoint, QPointF(0, 0)});
        backend->set(pageField, QStringLiteral("AXValue"), QStringLiteral("a field of the page"));
        EXPECT_EQ(address(), c.expected);
    }
}

TEST_F(AccessibilityBrowserUrlSourceTest, NoWindowNoAnswerOrTooLargeATreeGiveNone) {
    EXPECT_FALSE(address()) << "a window without a document or address field";

    const AXUIElement deep = add(QStringLiteral("AXGroup"), window);
    const AXUIElement page = add(QStringLiteral("AXWebArea"), deep);
    backend->set(page, QStringLiteral("AXDocument"), QStringLiteral("https://example.org/"));
    EXPECT_EQ(address(), QStringLiteral("https://example.org/"));
    // The web area comes fourth, after the window, the toolbar and the group, so a limit of 3 ends
    // the search before it.
    EXPECT_FALSE(address(3)) << "the search visits a bounded number of elements";

    // The page is still in the tree, but without a focused window the search has nowhere to start.
    backend->element(application).attributes.erase(QStringLiteral("AXFocusedWindow"));
    EXPECT_FALSE(address());

    AccessibilityBrowserUrlSource source(backend);
    EXPECT_FALSE(source.currentAddress(RunningApplication{}, BrowserAddressKind::frontDocument));
    // A source without a backend has to give no address instead of failing.
    AccessibilityBrowserUrlSource withoutBackend(nullptr);
    EXPECT_FALSE(withoutBackend.currentAddress(RunningApplication{500, {}, {}, {}},
                                               BrowserAddressKind::frontDocument));
}

} // namespace
