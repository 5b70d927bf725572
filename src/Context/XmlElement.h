#pragma once

// A small XML element: a name, attributes in the order they were added, and child elements.
// Enough for the XML form of element snapshots and trees; written with QXmlStreamWriter.

#include <QString>
#include <utility>
#include <vector>

struct XmlElement {
    QString name;
    std::vector<std::pair<QString, QString>> attributes;
    std::vector<XmlElement> children;

    // The value of an attribute; none when it is absent.
    const QString* attribute(const QString& attributeName) const;
    // The element as an XML document, with the declaration and indented children.
    QString toXmlString() const;
};
