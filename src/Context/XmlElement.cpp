/*
 * Writes an element and its children depth first through one QXmlStreamWriter, which escapes the
 * attribute values.
 */
#include "Context/XmlElement.h"

#include <QXmlStreamWriter>

namespace {

void write(QXmlStreamWriter& writer, const XmlElement& element) {
    writer.writeStartElement(element.name);
    for (const auto& [name, value] : element.attributes) {
        writer.writeAttribute(name, value);
    }
    for (const XmlElement& child : element.children) {
        write(writer, child);
    }
    writer.writeEndElement();
}

} // namespace

// With a repeated name the first entry wins. The pointer leads into the attributes vector, so it
// must not be used after that vector changes or the element is gone.
const QString* XmlElement::attribute(const QString& attributeName) const {
    for (const auto& [name, value] : attributes) {
        if (name == attributeName) {
            return &value;
        }
    }
    return nullptr;
}

QString XmlElement::toXmlString() const {
    QString text;
    QXmlStreamWriter writer(&text);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    write(writer, *this);
    writer.writeEndDocument();
    return text;
}
