/*
 * Turns text and shortcuts into key events posted through a shared sink. For typing, typeText()
 * resolves the whole text into steps on the caller's thread, and a detached thread then plays them
 * with pauses. For shortcuts, the layout is asked which key position gives a letter, and
 * postShortcut() posts without pauses. Typings on one output share a mutex and a counter, which
 * decide when the borrowed character keys go back. Without a sink nothing is posted, and without a
 * layout the US key codes are used.
 */
#include "App/KeyboardOutput.h"

#include "Foundation/Logging.h"

#include <chrono>
#include <mutex>
#include <thread>
#include <variant>
#include <vector>

namespace {

// Characters of the US layout, in key-code order of the table below.
constexpr char16_t lowerLetters[] = u"abcdefghijklmnopqrstuvwxyz";
// Indexed by letter, a = 0 to z = 25: v is entry 21, which holds 9, the same value as usVKeyCode.
constexpr quint16 letterCodes[] = {0,  11, 8,  2,  14, 3, 5,  4,  34, 38, 40, 37, 46,
                                   45, 31, 35, 12, 15, 1, 17, 32, 9,  13, 7,  16, 6};
constexpr char16_t digits[] = u"1234567890";
// Must keep the order of the unshifted row, since both share digitCodes: "!" and "1" are both
// entry 0, key 18.
constexpr char16_t shiftedDigits[] = u"!@#$%^&*()";
constexpr quint16 digitCodes[] = {18, 19, 20, 21, 23, 22, 26, 28, 25, 29};
constexpr char16_t punctuation[] = u"-=[]\\;',./";
constexpr char16_t shiftedPunctuation[] = u"_+{}|:\"<>?";
constexpr quint16 punctuationCodes[] = {27, 24, 33, 30, 42, 41, 39, 43, 47, 44};
constexpr quint16 spaceCode = 49;
constexpr quint16 returnCode = 36;

template <std::size_t N, std::size_t M>
std::optional<KeyCharacter> find(char16_t c, const char16_t (&chars)[N], const quint16 (&codes)[M],
                                 bool shift) {
    // N counts the string's terminating null, so 26 letters give N = 27 against M = 26. A
    // character added without its code fails to compile, and the loop stops before the null, so
    // U+0000 never matches.
    static_assert(N == M + 1);
    for (std::size_t i = 0; i < M; ++i) {
        if (chars[i] == c) {
            return KeyCharacter{codes[i], shift};
        }
    }
    return std::nullopt;
}

void pauseAfterEvent() {
    std::this_thread::sleep_for(std::chrono::milliseconds(KeyboardOutput::eventDelayMs));
}

// The line feed falls in this range too, but typingSteps() asks keyCharacter() first and never
// gets here with it. A carriage return is dropped, so "\r\n" types a single Return.
bool isSkippedControlCharacter(char32_t codePoint) {
    return codePoint != U'\t' && (codePoint < 0x20 || (codePoint >= 0x7f && codePoint < 0xa0));
}

// A key of the typing table, or a character typed through a key bound to it.
using TypingStep = std::variant<KeyCharacter, char32_t>;

std::vector<TypingStep> typingSteps(const QString& text) {
    std::vector<TypingStep> steps;
    // Going by code point keeps surrogate pairs whole: an emoji outside the basic plane is one
    // step, not two broken halves. One built from several code points still becomes several steps.
    for (const char32_t codePoint : text.toUcs4()) {
        const QString character = QString::fromUcs4(&codePoint, 1);
        if (const auto key = KeyboardOutput::keyCharacter(character)) {
            steps.emplace_back(*key);
        } else if (!isSkippedControlCharacter(codePoint)) {
            steps.emplace_back(codePoint);
        }
    }
    return steps;
}

} // namespace

// Held through a shared pointer by each typing thread, so it outlives the output if that is
// destroyed first. The mutex guards the counter and the putting back of the keys.
struct KeyboardOutput::Typings {
    std::mutex mutex;
    int running = 0;
};

KeyboardOutput::KeyboardOutput(std::shared_ptr<KeySink> sink, std::shared_ptr<KeyboardLayout> layout)
    : sink_(std::move(sink)), layout_(std::move(layout)), typings_(std::make_shared<Typings>()) {}

std::optional<KeyCharacter> KeyboardOutput::keyCharacter(const QString& character) {
    // The size is in UTF-16 units, so a surrogate pair or a letter with a combining mark has no
    // table key.
    if (character.size() != 1) {
        return std::nullopt;
    }
    const char16_t c = character.at(0).unicode();
    // Capitals reuse the lower-case table by offset: "C" is entry 2, key 8, with Shift.
    if (c >= u'A' && c <= u'Z') {
        return KeyCharacter{letterCodes[c - u'A'], true};
    }
    if (auto key = find(c, lowerLetters, letterCodes, false)) {
        return key;
    }
    if (auto key = find(c, digits, digitCodes, false)) {
        return key;
    }
    if (auto key = find(c, shiftedDigits, digitCodes, true)) {
        return key;
    }
    if (auto key = find(c, punctuation, punctuationCodes, false)) {
        return key;
    }
    if (auto key = find(c, shiftedPunctuation, punctuationCodes, true)) {
        return key;
    }
    if (c == u' ') {
        return KeyCharacter{spaceCode, false};
    }
    // A line break is typed as Shift+Return, since Return alone submits in many input fields.
    if (c == u'\n') {
        return KeyCharacter{returnCode, true};
    }
    return std::nullopt;
}

QHash<QString, quint16> KeyboardOutput::layoutKeyCodes() const {
    QHash<QString, quint16> map;
    // The empty map makes the lookups of "v" and "c" fall back to their US codes.
    if (!layout_) {
        return map;
    }
    for (const auto& [code, text] : layout_->translateAll(128)) {
        map.insert(text, quint16(code));
    }
    return map;
}

void KeyboardOutput::postShortcut(quint16 keyCode) const {
    if (!sink_) {
        return;
    }
    // The application must see Control alone with the key: a modifier the user still holds (from
    // the shortcut that ended the dictation, or while typing) would make it another shortcut.
    const std::vector<int> held = sink_->heldModifierKeys();
    // The list was taken before any event is posted, because the same keys are pressed again at
    // the end, when the sink's own answer may have changed.
    for (const int key : held) {
        sink_->postKey(key, false);
    }
    sink_->postKey(controlKeyCode, true);
    sink_->postKey(keyCode, true);
    sink_->postKey(keyCode, false);
    sink_->postKey(controlKeyCode, false);
    for (const int key : held) {
        sink_->postKey(key, true);
    }
}

quint16 KeyboardOutput::pasteKeyCode() const {
    // This layout types Dvorak letters but keeps QWERTY positions for shortcuts. Looking up "v"
    // would give the position of the US full stop, 47, where the shortcut needs 9. A missing
    // layout name compares unequal and goes on to the lookup.
    if (currentKeyboardLayoutName() == qwertyCommandLayoutName) {
        return usVKeyCode;
    }
    return layoutKeyCodes().value(QStringLiteral("v"), usVKeyCode);
}

void KeyboardOutput::postCopyShortcut() const {
    postShortcut(layoutKeyCodes().value(QStringLiteral("c"), usCKeyCode));
}

std::optional<QString> KeyboardOutput::currentKeyboardLayoutName() const {
    return layout_ ? layout_->currentLayoutName() : std::nullopt;
}

void KeyboardOutput::typeText(const QString& text) const {
    std::vector<TypingStep> steps = typingSteps(text);
    if (!sink_) {
        return;
    }
    // The thread captures the shared pointers and the finished steps, never this, so the output
    // may be destroyed while typing goes on.
    std::thread([sink = sink_, typings = typings_, steps = std::move(steps)] {
        {
            // The lock covers only the count; held any longer, it would make a second typing wait
            // for the first.
            const std::lock_guard lock(typings->mutex);
            ++typings->running;
        }
        // A modifier the user still holds would turn the keys into shortcuts. It is not pressed
        // again afterwards: the user may let go while the text is typed, and the key would stick.
        if (!steps.empty()) {
            for (const int held : sink->heldModifierKeys()) {
                sink->postKey(held, false);
            }
        }
        bool typedCharacterKeys = false;
        int untyped = 0;
        for (const TypingStep& step : steps) {
            if (const auto* codePoint = std::get_if<char32_t>(&step)) {
                typedCharacterKeys = true;
                // Only a failed press is counted; its release is posted all the same, and the
                // total is logged once at the end.
                untyped += sink->postCharacterKey(*codePoint, true) ? 0 : 1;
                pauseAfterEvent();
                sink->postCharacterKey(*codePoint, false);
                pauseAfterEvent();
                continue;
            }
            const auto& key = std::get<KeyCharacter>(step);
            auto post = [&sink](quint16 code, bool down) {
                sink->postKey(code, down);
                pauseAfterEvent();
            };
            // Shift is pressed and released around each character, so "Ab" is four events and then
            // two, 30 ms in all.
            if (key.needsShift) {
                post(shiftKeyCode, true);
            }
            post(key.keyCode, true);
            post(key.keyCode, false);
            if (key.needsShift) {
                post(shiftKeyCode, false);
            }
        }
        if (untyped > 0) {
            Logging::error({"Characters not typed, the keyboard has no spare key to bind them to:", untyped});
        }
        // The wait comes before the lock and the decrement: other typings are not held up, and
        // this one still counts as running, so none of them can put the keys back early.
        if (typedCharacterKeys) {
            std::this_thread::sleep_for(std::chrono::milliseconds(characterKeysPutBackDelayMs));
        }
        const std::lock_guard lock(typings->mutex);
        // Done under the lock, so a typing that is just starting waits and binds its keys
        // afterwards. It does not depend on this typing's own characters, because one that ended
        // earlier may have left keys bound.
        if (--typings->running == 0) {
            sink->putBackCharacterKeys();
        }
    }).detach();
}
