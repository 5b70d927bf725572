#pragma once

// A snapshot of one element of another application's user interface, read once through
// AxAttributeAccess and then held as plain values. It keeps its platform element so that it can
// be read again or acted on. Shared by reference (std::shared_ptr); equal when the ids are equal.
//
// The reads make one request for all their attributes plus one for the action names; each is
// bounded by the backend's time-out. Snapshots may be made on any thread and are then only read;
// nothing in them is locked. A read that fails answers nullptr and writes no message.

#include "Context/AxAttributeAccess.h"
#include "Context/XmlElement.h"
#include "Platform/AxBackend.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class UITree;

// The shortest decimal form that reads back to the same number; whole numbers get ".0" (12.0).
QString describeNumber(double number);

class UIElement {
public:
    // Member-wise: the fields as given, no custom attributes, in no tree. No id: a fresh one.
    UIElement(AXUIElement ref, std::optional<QString> id, QString role, std::optional<QString> subrole = {},
              QPointF position = {}, QSizeF size = {}, std::optional<QString> title = {},
              std::optional<QString> value = {}, std::optional<QString> description = {},
              std::optional<QString> help = {}, std::optional<QString> roleDescription = {},
              std::optional<QString> placeholderValue = {}, std::optional<bool> enabled = {},
              std::optional<QPointF> activationPoint = {}, std::optional<QString> identifier = {},
              std::optional<QStringList> actions = {}, std::optional<QStringList> attributes = {});

    // The full read (with the texts); nullptr without role, position or size.
    static std::shared_ptr<UIElement> fromElement(const AXUIElement& element);
    // The light read (without the texts); nullptr without role, position or size.
    static std::shared_ptr<UIElement> fromLightElement(const AXUIElement& element);
    static std::shared_ptr<UIElement> fromElement(const AXUIElement& element, bool full);
    // The light reads of many elements, made together; an element that cannot be read is left out.
    static std::vector<std::shared_ptr<UIElement>>
    fromLightElements(const std::vector<AXUIElement>& elements);

    // A fresh version-4 UUID in upper-case text form.
    static QString newIdentifier();

    // While on, the text read also fills `attributes`. Off at start.
    static std::atomic<bool> captureAttributeNames;

    const QString& id() const { return id_; }
    const AXUIElement& ref() const { return ref_; }
    const QString& role() const { return role_; }
    QRectF frame() const { return QRectF(position, size); }
    // The visible rectangle the holding tree computed; none outside a tree.
    std::optional<QRectF> clippedFrame() const;
    // Whether the holding tree finds the element visible; false outside a tree.
    bool isVisible() const;

    // The text read: fills title, value, description, help and placeholderValue again (all none
    // when the request fails), and the attribute names while captureAttributeNames is on.
    void fetchSearchAttributes();
    // The text reads of many snapshots, made together; each as the snapshot's own would be.
    static void fetchSearchAttributes(const std::vector<std::shared_ptr<UIElement>>& elements);

    bool isTextInput() const;
    bool isContentElement() const;
    bool hasAction(const QString& action) const;
    // Asks the platform element to perform the action; the answer is not looked at.
    void performAction(const QString& action) const;
    void addCustomAttribute(const QString& name, const QString& value);

    // The one-line description that goes into a prompt, beginning with "role=".
    QString contextDescription() const;
    QString debugDescription() const;
    // The element "element" with the fields as attributes (absent texts left out).
    XmlElement xmlElement() const;

    bool operator==(const UIElement& other) const { return id_ == other.id_; }

    std::optional<QString> subrole;
    QPointF position;
    QSizeF size;
    std::optional<QString> title;
    std::optional<QString> value;
    std::optional<QString> description;
    std::optional<QString> help;
    std::optional<QString> roleDescription;
    std::optional<QString> placeholderValue;
    std::optional<bool> enabled;
    std::optional<QPointF> activationPoint;
    std::optional<QString> identifier;
    std::optional<QStringList> actions;
    std::optional<QStringList> attributes;
    std::weak_ptr<UITree> uiTree;
    std::vector<std::pair<QString, QString>> customAttributes;

private:
    static std::shared_ptr<UIElement> fromLightValues(const AXUIElement& element,
                                                      const std::vector<AXConvertedValue>& values,
                                                      std::optional<QStringList> actions);
    void setSearchAttributes(const std::optional<std::vector<AXConvertedValue>>& values);

    const QString id_;
    const AXUIElement ref_;
    const QString role_;
};
