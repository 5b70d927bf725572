/*
 * Gathers the texts of another process's windows in a single walk, parents before their children.
 * Nothing is waited for: an application or window list that cannot be read gives an empty list, so
 * a caller expecting a text that is still to come has to ask again.
 */
#include "support/AccessibleTexts.h"

#include "Platform/linux/AtspiAxBackend.h"

namespace {

constexpr int maximumDepth = 30;
constexpr int maximumElements = 3000;

// Appends to `texts` as it goes, so whatever was gathered before a limit is reached is kept.
void collect(AtspiAxBackend& backend, const AXUIElement& element, int depth, int& visited,
             QStringList& texts) {
    if (depth > maximumDepth || ++visited > maximumElements) {
        return;
    }
    // An attribute that fails is passed over and the others are still read. A text that is both
    // title and value is listed twice.
    for (const char* attribute : {"AXTitle", "AXValue", "AXDescription"}) {
        const auto reply = backend.copyAttributeValue(element, QString::fromLatin1(attribute));
        if (reply.error != kAXErrorSuccess || !reply.value) {
            continue;
        }
        if (const auto* text = std::get_if<QString>(&reply.value->value); text && !text->isEmpty()) {
            texts << *text;
        }
    }
    const auto children = backend.copyAttributeValue(element, QStringLiteral("AXChildren"));
    if (children.error != kAXErrorSuccess || !children.value) {
        return;
    }
    if (const auto* list = std::get_if<AXArray>(&children.value->value)) {
        for (const AXObject& child : *list) {
            if (const auto* childElement = std::get_if<AXUIElement>(&child.value)) {
                collect(backend, *childElement, depth + 1, visited, texts);
            }
        }
    }
}

} // namespace

QStringList accessibleTexts(qint64 processId) {
    AtspiAxBackend backend;
    QStringList texts;
    const AXUIElement application = backend.createApplication(processId);
    if (!application) {
        return texts;
    }
    const auto windows = backend.copyAttributeValue(application, QStringLiteral("AXWindows"));
    if (windows.error != kAXErrorSuccess || !windows.value) {
        return texts;
    }
    // One count serves all windows: if the first takes 2000 elements, 1000 remain for the rest.
    // The depth starts at 0 in each window.
    int visited = 0;
    if (const auto* list = std::get_if<AXArray>(&windows.value->value)) {
        for (const AXObject& window : *list) {
            if (const auto* element = std::get_if<AXUIElement>(&window.value)) {
                collect(backend, *element, 0, visited, texts);
            }
        }
    }
    return texts;
}
