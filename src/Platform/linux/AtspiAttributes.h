#pragma once

// The attributes, names, writes and actions of one AT-SPI element in the accessibility
// vocabulary ("AXRole", "AXSelectedText", "AXPress"). Accessibility thread only (AtspiThread).

#include "Platform/AxBackend.h"
#include "Platform/linux/AtspiElement.h"

namespace AtspiAttributes {

AXReply<AXObject> read(const AtspiElement& element, const QString& attribute);
// One entry per name; an attribute that cannot be read is a boxed error at its position.
AXReply<AXArray> readMany(const AtspiElement& element, const QStringList& attributes);
// readMany and, with actionNames, actionNames for each element, the requests of all elements sent
// together.
std::vector<AXElementReadout> readElements(const std::vector<const AtspiElement*>& elements,
                                           const QStringList& attributes, bool actionNames);
AXReply<AXArray> readSlice(const AtspiElement& element, const QString& attribute, qint64 index,
                           qint64 maxValues);
// readSlice for each element; the child lists of all elements are asked for together.
std::vector<AXReply<AXArray>> readSlices(const std::vector<const AtspiElement*>& elements,
                                         const QString& attribute, qint64 index, qint64 maxValues);
AXReply<qint64> count(const AtspiElement& element, const QString& attribute);
AXReply<AXObject> readParameterized(const AtspiElement& element, const QString& attribute,
                                    const AXObject& parameter);
AXReply<AXArray> attributeNames(const AtspiElement& element);
AXReply<AXArray> actionNames(const AtspiElement& element);
AXReply<AXArray> parameterizedAttributeNames(const AtspiElement& element);
AXError write(const AtspiElement& element, const QString& attribute, const AXObject& value);
AXError perform(const AtspiElement& element, const QString& action);
AXReply<AXUIElement> elementAt(const AtspiElement& element, float x, float y);
AXReply<qint64> pid(const AtspiElement& element);

} // namespace AtspiAttributes
