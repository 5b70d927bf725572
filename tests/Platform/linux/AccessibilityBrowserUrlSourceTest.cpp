#include "Platform/linux/AccessibilityBrowserUrlSource.h"

#include "support/FakeAxBackend.h"

#include <gtest/gtest.h>

namespace {

AXObject size(double width, double height) {
    return AXValueBox{AXValueType::cgSize, QSizeF(width, height)};
}

class AccessibilityBrowserUrlSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        backend = std::make_shared<FakeAxBackend>();
        application = backend->addElement(QStringLiteral("browser"));
        backend->applications[500] = application;
        window = add(QStringLiteral("AXWindow"), {});
        backend->set(application, QStringLiteral("AXFocusedWindow"), window);
        toolbar = add(QStringLiteral("AXToolbar"), window);
    }

    AXUIElement add(const QString& role, const AXUIElement& parent) {
        AXUIElement element = backend->addElement(role);
        backend->set(element, QStringLiteral("AXRole"), role);
        backend->set(element, QStringLiteral("AXSize"), size(100, 50));
        if (parent) {
            auto& attributes = backend->element(parent).attributes;
            const QString children = QStringLiteral("AXChildren");
            if (!attributes.count(children)) {
                attributes[children] = AXObject(AXArray());
            }
            std::get<AXArray>(std::get<AXObject>(attributes[children]).value).push_back(element);
        }
        return element;
    }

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
    const AXUIElement frame = add(QStringLiteral("AXWebArea"), shownTab);
    backend->set(frame, QStringLiteral("AXDocument"), QStringLiteral("https://ads.example.net/frame"));

    EXPECT_EQ(address(), QStringLiteral("https://Example.org/shown?q=1"));

    backend->set(shownTab, QStringLiteral("AXSize"), size(0, 0));
    EXPECT_EQ(address(), QStringLiteral("https://example.org/hidden"));
}

TEST_F(AccessibilityBrowserUrlSourceTest, AddressFieldWhenNoDocumentTellsItsAddress) {
    const AXUIElement search = add(QStringLiteral("AXTextField"), toolbar);
    backend->set(search, QStringLiteral("AXTitle"), QStringLiteral("Find in page"));
    backend->set(search, QStringLiteral("AXValue"), QStringLiteral("needle"));
    const AXUIElement field = add(QStringLiteral("AXTextField"), toolbar);
    backend->set(field, QStringLiteral("AXTitle"), QStringLiteral("Address and search bar"));
    backend->set(field, QStringLiteral("AXValue"), QStringLiteral("127.0.0.1:8080/page"));
    const AXUIElement blank = add(QStringLiteral("AXWebArea"), window);
    backend->setError(blank, QStringLiteral("AXDocument"), kAXErrorNoValue);

    EXPECT_EQ(address(), QStringLiteral("127.0.0.1:8080/page"));
}

TEST_F(AccessibilityBrowserUrlSourceTest, NoWindowNoAnswerOrTooLargeATreeGiveNone) {
    EXPECT_FALSE(address()) << "a window without a document or address field";

    const AXUIElement deep = add(QStringLiteral("AXGroup"), window);
    const AXUIElement page = add(QStringLiteral("AXWebArea"), deep);
    backend->set(page, QStringLiteral("AXDocument"), QStringLiteral("https://example.org/"));
    EXPECT_EQ(address(), QStringLiteral("https://example.org/"));
    EXPECT_FALSE(address(3)) << "the search visits a bounded number of elements";

    backend->element(application).attributes.erase(QStringLiteral("AXFocusedWindow"));
    EXPECT_FALSE(address());

    AccessibilityBrowserUrlSource source(backend);
    EXPECT_FALSE(source.currentAddress(RunningApplication{}, BrowserAddressKind::frontDocument));
    AccessibilityBrowserUrlSource withoutBackend(nullptr);
    EXPECT_FALSE(withoutBackend.currentAddress(RunningApplication{500, {}, {}, {}},
                                               BrowserAddressKind::frontDocument));
}

} // namespace
