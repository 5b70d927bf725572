// The batch reads of the AT-SPI backend against its single reads, on a Qt window over a real
// AT-SPI bus: every element answers a batch exactly as it answers one request at a time.

#include "Context/AxAttributeAccess.h"
#include "Context/ContextServices.h"
#include "Platform/linux/AtspiAxBackend.h"
#include "support/AxFixtureProcess.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// A comparable text form of an answer; elements by their position among the known elements.
QString describe(const AXObject& object, const std::vector<AXUIElement>& known) {
    // The kind of value goes into the text as a prefix, so the text 5 and the number 5 differ as
    // "text:5" and "number:5". A mismatch between a batch and a single read then shows up in the
    // test output as two readable strings.
    return std::visit(
        [&](const auto& value) -> QString {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, QString>) {
                return QStringLiteral("text:") + value;
            } else if constexpr (std::is_same_v<T, AXNumber>) {
                return QStringLiteral("number:%1").arg(value.value);
            } else if constexpr (std::is_same_v<T, bool>) {
                return value ? QStringLiteral("true") : QStringLiteral("false");
            } else if constexpr (std::is_same_v<T, AXArray>) {
                QStringList entries;
                for (const AXObject& entry : value) {
                    // Arrays may nest, so each entry goes through the same function; an empty
                    // array becomes "[]".
                    entries.append(describe(entry, known));
                }
                return u'[' + entries.join(u',') + u']';
            } else if constexpr (std::is_same_v<T, AXValueBox>) {
                // The box hides what it holds; unpacking gives a rectangle, point, size or error,
                // which are tried in turn.
                const AXConvertedValue unpacked = unpackAttributeValue(AXObject(value));
                if (const auto* rect = std::get_if<QRectF>(&unpacked)) {
                    return QStringLiteral("rect:%1,%2,%3,%4")
                        .arg(rect->x())
                        .arg(rect->y())
                        .arg(rect->width())
                        .arg(rect->height());
                }
                if (const auto* point = std::get_if<QPointF>(&unpacked)) {
                    return QStringLiteral("point:%1,%2").arg(point->x()).arg(point->y());
                }
                if (const auto* size = std::get_if<QSizeF>(&unpacked)) {
                    return QStringLiteral("size:%1,%2").arg(size->width()).arg(size->height());
                }
                // An attribute that failed inside an otherwise successful reply arrives as a boxed
                // error, so its code takes part in the comparison too.
                if (const auto* error = std::get_if<AXErrorValue>(&unpacked)) {
                    return QStringLiteral("error:%1").arg(error->code);
                }
                return QStringLiteral("box");
            } else if constexpr (std::is_same_v<T, AXUIElement>) {
                // Two reads may return different handles for one element, so handles are compared
                // with equals and written as the position found.
                for (std::size_t i = 0; i < known.size(); ++i) {
                    if (value && known[i]->equals(*value)) {
                        return QStringLiteral("element:%1").arg(i);
                    }
                }
                // A null handle and an element that is not in the list, such as a parent above the
                // window, both get this text.
                return QStringLiteral("element:other");
            } else {
                return QStringLiteral("other");
            }
        },
        object.value);
}

// A failed reply is described by its error code alone; its value is read only on success, so a
// successful reply must carry one.
QString describe(const AXReply<AXArray>& reply, const std::vector<AXUIElement>& known) {
    return reply.error != kAXErrorSuccess ? QStringLiteral("failed:%1").arg(reply.error)
                                          : describe(AXObject(*reply.value), known);
}

// Starts a separate program with a known window and collects the window's elements before each
// test. When SetUp skips or fails an assertion, the test body does not run, but TearDown still
// does.
class AtspiBatchReadsIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "needs the X display and the AT-SPI bus of the test session";
        }
        backend = std::make_shared<AtspiAxBackend>();
        // The attribute read further down takes no backend argument, so the backend is registered
        // before it.
        setContextServices({nullptr, backend, nullptr, nullptr});
        // The password given here is the text that the password test searches for, and the twelve
        // widgets help the window reach the element count the first test demands.
        fixture = std::make_unique<AxFixtureProcess>(
            QStringList{"--label", "Ciao", "--password", "hunter2", "--text", "Hello", "--widgets", "12"});
        ASSERT_TRUE(fixture->waitUntilReady()) << fixture->output().toStdString();
        const AXUIElement application = backend->createApplication(fixture->processId());
        // The window may get the focus only after the program reports that it is ready, so the
        // read is repeated for up to ten seconds. A failed read sets the window back to null.
        TestEnvironment::waitUntil(
            [&] {
                const auto ref = AxAccess::attribute<AXUIElement>(application, "AXFocusedWindow");
                window = ref ? *ref : nullptr;
                return window != nullptr;
            },
            10s);
        ASSERT_TRUE(window);
        // Every element of the window, read one request at a time.
        std::vector<AXUIElement> pending{window};
        // Walks the tree with a stack instead of recursion. The window is popped first and gets
        // index 0; after it, the last child of an element comes before its siblings. The tests
        // need no particular order, only that this list stays the same while they run.
        while (!pending.empty()) {
            AXUIElement element = pending.back();
            pending.pop_back();
            elements.push_back(element);
            // Asks for up to 1000 children from the first one on; an element whose read fails is
            // kept and treated as having none.
            const auto children = backend->copyAttributeValues(element, "AXChildren", 0, 1000);
            if (children.value) {
                for (const AXObject& child : *children.value) {
                    // A child that is not an element makes std::get throw, which fails the test.
                    pending.push_back(std::get<AXUIElement>(child.value));
                }
            }
        }
    }
    void TearDown() override { setContextServices({}); }

    // Members are destroyed from the bottom up: the element handles go first, then the fixture
    // program, then the backend.
    std::shared_ptr<AtspiAxBackend> backend;
    std::unique_ptr<AxFixtureProcess> fixture;
    AXUIElement window;
    std::vector<AXUIElement> elements;
};

TEST_F(AtspiBatchReadsIntegrationTest, ABatchAnswersAsTheSingleRequestsDo) {
    // Without enough elements the loops below would compare little or nothing and still pass.
    ASSERT_GT(elements.size(), 15U);
    // The sets mix roles, geometry, texts and states.
    const QStringList attributeSets[] = {
        {"AXRole", "AXPosition", "AXSize", "AXSubrole", "AXEnabled", "AXActivationPoint", "AXIdentifier"},
        {"AXTitle", "AXValue", "AXDescription", "AXHelp", "AXPlaceholderValue"},
        {"AXRole", "AXSize"},
        {"AXRole", "AXFocused", "AXParent"}, // not all batch attributes: element by element
    };
    for (const QStringList& attributes : attributeSets) {
        // The final argument asks for the action names as well; with false they stay unset, as the
        // last line of this test checks.
        const auto readouts = backend->readElements(elements, attributes, true);
        ASSERT_EQ(readouts.size(), elements.size());
        for (std::size_t i = 0; i < elements.size(); ++i) {
            // Both answers are described against the same element list, so an equal index means
            // the same element. The single read of the same element is the reference, errors
            // included.
            EXPECT_EQ(describe(readouts[i].values, elements),
                      describe(backend->copyMultipleAttributeValues(elements[i], attributes), elements))
                << i << " " << attributes.join(u',').toStdString();
            ASSERT_TRUE(readouts[i].actionNames);
            EXPECT_EQ(describe(*readouts[i].actionNames, elements),
                      describe(backend->copyActionNames(elements[i]), elements));
        }
    }
    EXPECT_FALSE(backend->readElements(elements, {"AXRole"}, false).front().actionNames);
}

TEST_F(AtspiBatchReadsIntegrationTest, ChildListsOfManyElementsAnswerAsTheSingleRequestsDo) {
    // With a count of 3, index 0 asks for children 0 to 2 and index 2 for children 2 to 4. For an
    // element with one child, index 2 lies past the end, and the batch must answer that just as
    // the single read does.
    for (const qint64 index : {0, 2}) {
        const auto lists = backend->copyAttributeValuesOfEach(elements, "AXChildren", index, 3);
        ASSERT_EQ(lists.size(), elements.size());
        for (std::size_t i = 0; i < elements.size(); ++i) {
            EXPECT_EQ(describe(lists[i], elements),
                      describe(backend->copyAttributeValues(elements[i], "AXChildren", index, 3), elements))
                << i;
        }
    }
}

TEST_F(AtspiBatchReadsIntegrationTest, APasswordFieldsValueIsNeverReadInABatch) {
    const auto readouts = backend->readElements(elements, {"AXTitle", "AXValue", "AXSubrole"}, false);
    bool found = false;
    for (const auto& readout : readouts) {
        // The value is dereferenced on the next line, so a failed readout ends the test here.
        ASSERT_TRUE(readout.values.value);
        const QString text = describe(AXObject(*readout.values.value), elements);
        EXPECT_FALSE(text.contains("hunter2"));
        // The subrole is part of the same text, so it tells which readout belongs to a password
        // field. That readout must hold the no-value error in addition to lacking the password.
        if (text.contains("AXSecureTextField")) {
            found = true;
            EXPECT_TRUE(text.contains(QStringLiteral("error:%1").arg(kAXErrorNoValue))) << text.toStdString();
        }
    }
    // The checks inside the loop would also pass if no password field had been found.
    EXPECT_TRUE(found) << "the fixture's password field";
}

} // namespace
