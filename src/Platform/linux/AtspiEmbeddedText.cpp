#include "Platform/linux/AtspiEmbeddedText.h"

#include "Platform/linux/AtspiElement.h"

#include <atspi/atspi.h>

namespace {

struct Budget {
    int objects = AtspiEmbeddedText::maxObjects;
    int characters = AtspiEmbeddedText::maxCharacters;
};

QString expand(AtspiAccessible* accessible, AtspiText* text, int start, int end, bool selectedOnly, int depth,
               Budget& budget);

// The accessible embedded at the character offset; a new reference, or null.
AtspiAccessible* embeddedAt(AtspiHypertext* hypertext, int offset) {
    AtspiError indexError;
    const int index = atspi_hypertext_get_link_index(hypertext, offset, indexError.out());
    if (indexError.failed() || index < 0) {
        return nullptr;
    }
    AtspiError linkError;
    GObjectPtr<AtspiHyperlink> link(atspi_hypertext_get_link(hypertext, index, linkError.out()));
    if (!link) {
        return nullptr;
    }
    AtspiError objectError;
    return atspi_hyperlink_get_object(link.get(), 0, objectError.out());
}

QString childText(AtspiAccessible* child, bool selectedOnly, int depth, Budget& budget) {
    GObjectPtr<AtspiText> text(atspi_accessible_get_text_iface(child));
    if (!text) {
        AtspiError error;
        return takeText(atspi_accessible_get_name(child, error.out()));
    }
    if (selectedOnly) {
        AtspiError countError;
        if (atspi_text_get_n_selections(text.get(), countError.out()) > 0) {
            AtspiError rangeError;
            if (AtspiRange* range = atspi_text_get_selection(text.get(), 0, rangeError.out())) {
                const int start = range->start_offset;
                const int end = range->end_offset;
                g_free(range);
                return expand(child, text.get(), start, end, true, depth + 1, budget);
            }
        }
    }
    AtspiError lengthError;
    const int length = atspi_text_get_character_count(text.get(), lengthError.out());
    return lengthError.failed() ? QString()
                                : expand(child, text.get(), 0, length, selectedOnly, depth + 1, budget);
}

QString expand(AtspiAccessible* accessible, AtspiText* text, int start, int end, bool selectedOnly, int depth,
               Budget& budget) {
    AtspiError error;
    const QString raw = takeText(atspi_text_get_text(text, start, end, error.out()));
    if (!raw.contains(AtspiEmbeddedText::placeholder)) {
        budget.characters -= int(raw.size());
        return raw;
    }
    GObjectPtr<AtspiHypertext> hypertext(atspi_accessible_get_hypertext_iface(accessible));
    QString result;
    int offset = start; // in characters, as AT-SPI counts them
    for (qsizetype i = 0; i < raw.size() && budget.characters > 0; ++offset) {
        const char32_t code = raw.at(i).isHighSurrogate() && i + 1 < raw.size()
                                  ? QChar::surrogateToUcs4(raw.at(i), raw.at(i + 1))
                                  : char32_t(raw.at(i).unicode());
        const qsizetype width = code > 0xFFFF ? 2 : 1;
        if (code != AtspiEmbeddedText::placeholder) {
            result += raw.mid(i, width);
            --budget.characters;
        } else if (hypertext && depth < AtspiEmbeddedText::maxDepth && budget.objects > 0) {
            --budget.objects;
            if (GObjectPtr<AtspiAccessible> child{embeddedAt(hypertext.get(), offset)}) {
                result += childText(child.get(), selectedOnly, depth, budget);
            }
        }
        i += width;
    }
    return result;
}

} // namespace

namespace AtspiEmbeddedText {

QString expandedText(AtspiAccessible* accessible, AtspiText* text, int start, int end, bool selectedOnly) {
    Budget budget;
    QString expanded = expand(accessible, text, start, end, selectedOnly, 0, budget);
    expanded.remove(placeholder);
    return expanded;
}

bool onlyPlaceholders(const QString& text) {
    for (const QChar character : text) {
        if (character != QChar(placeholder) && !character.isSpace()) {
            return false;
        }
    }
    return true;
}

} // namespace AtspiEmbeddedText
