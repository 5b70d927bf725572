/*
 * Checks the typed layer that reads and writes accessibility attributes through the backend held
 * by the global context services. Values are planted on a fake element, then read back as a
 * requested type, and a read of the wrong type gives nothing instead of a converted value. Two
 * forms of reading are compared: the plain one folds every failure into an empty optional, the
 * result form keeps the error code. Batched reads, name lists, slices, parameterized reads, writes
 * and hit tests follow the same pattern.
 */
#include "Context/AxAttributeAccess.h"

#include "Context/ContextServices.h"
#include "support/FakeAxBackend.h"

#include <gtest/gtest.h>

namespace {

class AxAttributeAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        backend = std::make_shared<FakeAxBackend>();
        // Only the backend slot is filled, since these reads need no workspace. The services are
        // global, so TearDown must clear them or the next test would see this backend.
        setContextServices({nullptr, backend, nullptr, nullptr});
        element = backend->addElement(QStringLiteral("field"));
    }
    void TearDown() override { setContextServices({}); }

    std::shared_ptr<FakeAxBackend> backend;
    AXUIElement element;
};

// What each kind of platform value reads as, through each typed read.
struct ReadCase {
    const char* label;
    AXObject value;
    // Empty means the read must give nothing. That differs from a present but empty or false
    // value: the "empty text" row expects an optional holding QString(), and "number zero" expects
    // one holding false.
    std::optional<QString> asText;
    std::optional<bool> asBool;
    std::optional<qint64> asInteger;
    std::optional<double> asDouble;
    // For these three kinds the table records only whether a value comes back, not which one.
    bool asPoint;
    bool asErrorCode;
    // Reading as AXObject hands back most values untouched, but a boxed point and a boxed error
    // are refused. A box of the illegal kind can't be unpacked as a point and passes as a plain
    // object.
    bool asObject;
};

// The rules by example: the number 1 reads as true, 1 and 1.0; 2.5 reads only as a double, because
// it is neither a truth value nor whole; a real boolean reads as bool but not as a number.
// Attributed text and addresses don't read as QString.
TEST_F(AxAttributeAccessTest, TypedReadsNeverCrossKinds) {
    const std::vector<ReadCase> cases = {
        {"text", QStringLiteral("hello"), QStringLiteral("hello"), {}, {}, {}, false, false, true},
        {"empty text", QString(), QString(), {}, {}, {}, false, false, true},
        {"number one", AXNumber{1}, {}, true, 1, 1.0, false, false, true},
        {"number zero", AXNumber{0}, {}, false, 0, 0.0, false, false, true},
        {"fraction", AXNumber{2.5}, {}, {}, {}, 2.5, false, false, true},
        {"boolean", true, {}, true, {}, {}, false, false, true},
        {"boxed point", AXValueBox{AXValueType::cgPoint, QPointF(3, 4)}, {}, {}, {}, {}, true, false, false},
        {"boxed value of the illegal kind",
         AXValueBox{AXValueType::illegal, QPointF(3, 4)},
         {},
         {},
         {},
         {},
         false,
         false,
         true},
        {"boxed error", axBoxedError(kAXErrorNoValue), {}, {}, {}, {}, false, true, false},
        {"attributed text", AXAttributedText{QStringLiteral("styled")}, {}, {}, {}, {}, false, false, true},
        {"address", QUrl(QStringLiteral("https://example.com/")), {}, {}, {}, {}, false, false, true},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Each row overwrites the same attribute, so no value from an earlier row remains when the
        // reads run.
        backend->set(element, QStringLiteral("AXValue"), c.value);
        const QString name = QStringLiteral("AXValue");
        EXPECT_EQ(AxAccess::attribute<QString>(element, name), c.asText);
        EXPECT_EQ(AxAccess::attribute<bool>(element, name), c.asBool);
        EXPECT_EQ(AxAccess::attribute<qint64>(element, name), c.asInteger);
        EXPECT_EQ(AxAccess::attribute<double>(element, name), c.asDouble);
        EXPECT_EQ(AxAccess::attribute<QPointF>(element, name).has_value(), c.asPoint);
        EXPECT_EQ(AxAccess::attribute<AXErrorValue>(element, name).has_value(), c.asErrorCode);
        EXPECT_EQ(AxAccess::attribute<AXObject>(element, name).has_value(), c.asObject);
        // No row holds a size or an element, so these two reads must fail for all of them,
        // including the boxed point.
        EXPECT_FALSE(AxAccess::attribute<QSizeF>(element, name));
        EXPECT_FALSE(AxAccess::attribute<AXUIElement>(element, name));
    }
}

TEST_F(AxAttributeAccessTest, GeometryAndElementsUnpackToTheirOwnType) {
    const AXUIElement child = backend->addElement(QStringLiteral("child"));
    backend->set(element, QStringLiteral("AXSize"), AXValueBox{AXValueType::cgSize, QSizeF(10, 20)});
    backend->set(element, QStringLiteral("AXFrame"), AXValueBox{AXValueType::cgRect, QRectF(1, 2, 3, 4)});
    backend->set(element, QStringLiteral("AXSelectedTextRange"),
                 AXValueBox{AXValueType::cfRange, AXRange{5, 2}});
    backend->set(element, QStringLiteral("AXParent"), child);
    backend->set(element, QStringLiteral("AXChildren"), AXArray{child, child});
    // One text among the elements is enough to make the whole list unreadable as elements; the
    // matching child is not returned on its own.
    backend->set(element, QStringLiteral("AXMixed"), AXArray{child, QStringLiteral("text")});

    EXPECT_EQ(AxAccess::attribute<QSizeF>(element, QStringLiteral("AXSize")), QSizeF(10, 20));
    EXPECT_EQ(AxAccess::attribute<QRectF>(element, QStringLiteral("AXFrame")), QRectF(1, 2, 3, 4));
    // The box holds a rectangle, and its size part is not extracted for a caller that asks for
    // QSizeF.
    EXPECT_FALSE(AxAccess::attribute<QSizeF>(element, QStringLiteral("AXFrame")));
    // The extra parentheses keep the comma inside the braces from splitting the macro argument.
    EXPECT_EQ(AxAccess::attribute<AXRange>(element, QStringLiteral("AXSelectedTextRange")), (AXRange{5, 2}));
    EXPECT_EQ(AxAccess::attribute<AXUIElement>(element, QStringLiteral("AXParent")), child);
    const auto children =
        AxAccess::attribute<std::vector<AXUIElement>>(element, QStringLiteral("AXChildren"));
    ASSERT_TRUE(children);
    EXPECT_EQ(children->size(), 2u);
    EXPECT_FALSE(AxAccess::attribute<std::vector<AXUIElement>>(element, QStringLiteral("AXMixed")));
}

TEST_F(AxAttributeAccessTest, TheResultFormTellsAFailureFromAnotherType) {
    backend->set(element, QStringLiteral("AXTitle"), QStringLiteral("Notes"));
    backend->setError(element, QStringLiteral("AXHelp"), kAXErrorNoValue);

    EXPECT_FALSE(AxAccess::attribute<QString>(element, QStringLiteral("AXUnknownThing")));
    // Same read as above, but the result form says why there is no value: the attribute was never
    // set on the element.
    const auto unsupported = AxAccess::attributeResult<QString>(element, QStringLiteral("AXUnknownThing"));
    ASSERT_FALSE(unsupported);
    EXPECT_EQ(unsupported.error(), kAXErrorAttributeUnsupported);
    const auto noValue = AxAccess::attributeResult<QString>(element, QStringLiteral("AXHelp"));
    ASSERT_FALSE(noValue);
    EXPECT_EQ(noValue.error(), kAXErrorNoValue);

    const auto otherType = AxAccess::attributeResult<bool>(element, QStringLiteral("AXTitle"));
    // The read worked, so the result is a success, and the optional inside it is empty because the
    // text is not a bool. Callers have to test both layers.
    ASSERT_TRUE(otherType);
    EXPECT_FALSE(otherType.value());

    const auto slice = AxAccess::attributeValuesResult(element, QStringLiteral("AXChildren"), 1000);
    ASSERT_FALSE(slice);
    EXPECT_EQ(slice.error(), kAXErrorAttributeUnsupported);

    // With no services set, the result form reports kAXErrorAPIDisabled rather than the error of
    // an attribute that is not there.
    setContextServices({});
    const auto withoutBackend = AxAccess::attributeResult<QString>(element, QStringLiteral("AXTitle"));
    ASSERT_FALSE(withoutBackend);
    EXPECT_EQ(withoutBackend.error(), kAXErrorAPIDisabled);
    EXPECT_FALSE(AxAccess::attribute<QString>(nullptr, QStringLiteral("AXTitle")));
}

TEST_F(AxAttributeAccessTest, BatchedReadKeepsOneEntryPerNameInOrder) {
    backend->set(element, QStringLiteral("A"), QStringLiteral("first"));
    backend->set(element, QStringLiteral("C"), AXNumber{3});
    const auto values = AxAccess::multipleAttributeValues(
        element, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    ASSERT_TRUE(values);
    ASSERT_EQ(values->size(), 3u);
    EXPECT_EQ(convertAXValue<QString>((*values)[0]), QStringLiteral("first"));
    // "B" was never set. Its place is kept by a boxed error, so index 1 still belongs to the
    // second name and "C" stays at index 2.
    EXPECT_EQ(convertAXValue<AXErrorValue>((*values)[1]), AXErrorValue{kAXErrorAttributeUnsupported});
    EXPECT_FALSE(convertAXValue<QString>((*values)[1]));
    EXPECT_EQ(convertAXValue<qint64>((*values)[2]), 3);
    // Three names cost a single request to the backend.
    ASSERT_EQ(backend->multipleRequests.size(), 1u);

    // An error on the request itself, unlike one on a single name, makes the whole batch come back
    // empty.
    backend->element(element).requestError = kAXErrorCannotComplete;
    EXPECT_FALSE(AxAccess::multipleAttributeValues(element, {QStringLiteral("A")}));
}

TEST_F(AxAttributeAccessTest, NamesListsAreAllOrNothing) {
    backend->element(element).actionNames = {kAXErrorSuccess,
                                             FakeAxBackend::texts({"AXPress", "AXShowMenu"})};
    // The call succeeds but one entry is a number, so the reader drops the whole list instead of
    // returning AXRole alone.
    backend->element(element).attributeNames = {kAXErrorSuccess,
                                                AXArray{QStringLiteral("AXRole"), AXNumber{1}}};
    backend->element(element).parameterizedAttributeNames = {kAXErrorCannotComplete, std::nullopt};

    EXPECT_EQ(AxAccess::actionNames(element), (QStringList{"AXPress", "AXShowMenu"}));
    EXPECT_FALSE(AxAccess::attributeNames(element));
    EXPECT_FALSE(AxAccess::parameterizedAttributeNames(element));
}

TEST_F(AxAttributeAccessTest, SlicesCountsAndParameterizedReads) {
    const AXUIElement child = backend->addElement(QStringLiteral("child"));
    backend->set(element, QStringLiteral("AXChildren"), AXArray{child, child, child});
    const auto slice = AxAccess::attributeValues(element, QStringLiteral("AXChildren"), 2);
    ASSERT_TRUE(slice);
    EXPECT_EQ(slice->size(), 2u);
    ASSERT_EQ(backend->sliceRequests.size(), 1u);
    // The slice starts at index 0 and the limit goes to the backend, so the third child is never
    // asked for.
    EXPECT_EQ(backend->sliceRequests[0].index, 0);
    EXPECT_EQ(backend->sliceRequests[0].maxValues, 2);
    EXPECT_EQ(AxAccess::attributeValueCount(element, QStringLiteral("AXChildren")), 3);
    EXPECT_FALSE(AxAccess::attributeValueCount(element, QStringLiteral("AXRows")));

    backend->element(element).parameterizedAnswers[QStringLiteral("AXStringForRange")] = {
        kAXErrorSuccess, QStringLiteral("ell")};
    EXPECT_EQ(AxAccess::parameterizedAttribute<QString>(element, QStringLiteral("AXStringForRange"),
                                                        packAttributeValue(AXRange{1, 3})),
              QStringLiteral("ell"));
    // The answer exists but is text, so asking for an integer gives nothing; the next read fails
    // because no answer was set for that name.
    EXPECT_FALSE(
        AxAccess::parameterizedAttribute<qint64>(element, QStringLiteral("AXStringForRange"), AXObject()));
    EXPECT_FALSE(
        AxAccess::parameterizedAttribute<QString>(element, QStringLiteral("AXBoundsForRange"), AXObject()));
}

TEST_F(AxAttributeAccessTest, WritesPackGeometryAndReportSuccess) {
    EXPECT_TRUE(AxAccess::setAttribute(element, QStringLiteral("AXManualAccessibility"), true));
    // Geometry has to be boxed before it is written; the loop below checks that the box carries
    // the kind that fits the C++ type.
    EXPECT_TRUE(AxAccess::setAttribute(element, QStringLiteral("AXSelectedTextRange"), AXRange{2, 4}));
    EXPECT_TRUE(AxAccess::setAttribute(element, QStringLiteral("AXPosition"), QPointF(1, 2)));
    EXPECT_TRUE(AxAccess::setAttribute(element, QStringLiteral("AXFrame"), QRectF(1, 2, 3, 4)));
    EXPECT_TRUE(AxAccess::setAttribute(element, QStringLiteral("AXSize"), QSizeF(5, 6)));
    ASSERT_EQ(backend->writes.size(), 5u);
    EXPECT_EQ(std::get<bool>(backend->writes[0].second.value), true);
    const AXValueType expectedKinds[] = {AXValueType::cfRange, AXValueType::cgPoint, AXValueType::cgRect,
                                         AXValueType::cgSize};
    for (int i = 0; i < 4; ++i) {
        // Write 0 is the plain boolean, so expectedKinds[i] belongs to write i + 1.
        EXPECT_EQ(std::get<AXValueBox>(backend->writes[std::size_t(i) + 1].second.value).type,
                  expectedKinds[i]);
    }
    // The fake keeps what was written, so the box made by the write is unpacked again by the read.
    EXPECT_EQ(AxAccess::attribute<AXRange>(element, QStringLiteral("AXSelectedTextRange")), (AXRange{2, 4}));

    backend->element(element).requestError = kAXErrorAPIDisabled;
    EXPECT_FALSE(AxAccess::setAttribute(element, QStringLiteral("AXManualAccessibility"), true));
}

TEST_F(AxAttributeAccessTest, HitTestNarrowsCoordinatesAndPidReads) {
    const AXUIElement hit = backend->addElement(QStringLiteral("hit"));
    backend->element(element).elementAtPosition = hit;
    backend->element(element).pid = 4242;
    // Coordinates arrive as doubles and reach the backend as floats. 16777217 is 2^24 + 1, which a
    // float can't hold, so it becomes 16777216.
    EXPECT_EQ(AxAccess::elementAtPosition(element, 16777217.0, 0.1), hit);
    ASSERT_EQ(backend->hitTests.size(), 1u);
    EXPECT_EQ(backend->hitTests[0].first, 16777216.0f);
    EXPECT_EQ(backend->hitTests[0].second, 0.1f);
    EXPECT_EQ(AxAccess::pid(element), 4242);

    // The request succeeds but finds no element, and the caller still gets an empty answer, the
    // same as for an error.
    backend->element(element).elementAtPosition = nullptr;
    EXPECT_FALSE(AxAccess::elementAtPosition(element, 1, 1));
    backend->element(element).requestError = kAXErrorInvalidUIElement;
    EXPECT_FALSE(AxAccess::pid(element));
}

} // namespace
