#pragma once

// A snapshot of one element of another application's user interface, read once through
// AxAttributeAccess and then held as plain values. It keeps its platform element so that it can
// be read again or acted on. Shared by reference (std::shared_ptr); equal when the ids are equal.
//
// The reads make one request for all their attributes plus one for the action names; each is
// bounded by the backend's time-out. Snapshots may be made on any thread and are then only read;
// nothing in them is locked. A read that fails answers nullptr and writes no message.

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

    // A fresh version-4 UUID in upper-case text form.
    static QString newIdentifier();

    // While on, the text read also fills `attributes`. Off at start.
    static std::atomic<bool> captureAttributeNames;

    const QString& id() const { return id_; }
    const AXUIElement& ref() const { return ref_; }
    const QString& role() const { return role_; }
    QRectF frame() const { return QRectF(position, size); }

    // The text read: fills title, value, description, help and placeholderValue again (all none
    // when the request fails), and the attribute names while captureAttributeNames is on.
    void fetchSearchAttributes();

    bool isTextInput() const;
    bool isContentElement() const;
    bool hasAction(const QString& action) const;
    // Asks the platform element to perform the action; the answer is not looked at.
    void performAction(const QString& action) const;
    void addCustomAttribute(const QString& name, const QString& value);

    // The one-line description that goes into a prompt, beginning with "role=".
    QString contextDescription() const;
    QString debugDescription() const;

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
    const QString id_;
    const AXUIElement ref_;
    const QString role_;
};
