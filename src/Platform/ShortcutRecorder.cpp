/*
 * Turns key presses into a shortcut stored in the registry under one name. keyPressed first sorts
 * out presses that are no candidate: modifiers on their own, and Escape, Backspace or Delete
 * without modifiers. combinationFor then builds a key code and modifier mask from the press, and a
 * row of checks may refuse it with a text for the user. Only a combination that passes them all is
 * registered, and if that fails the earlier state is put back.
 */
#include "Platform/ShortcutRecorder.h"

#include <algorithm>
#include <iterator>

namespace {

// keyCode uses the same numbering as KeyCombination's carbonKeyCode and the list in isFunctionKey,
// so an entry changed here for F1 to F20 has to be changed there too.
struct QtKeyPosition {
    int qtKey;
    int keyCode;
};

// Where a key event gives no native code (offscreen), the key Qt names stands for its place on
// the US keyboard.
constexpr QtKeyPosition qtKeyPositions[] = {
    {Qt::Key_A, 0},          {Qt::Key_S, 1},          {Qt::Key_D, 2},
    {Qt::Key_F, 3},          {Qt::Key_H, 4},          {Qt::Key_G, 5},
    {Qt::Key_Z, 6},          {Qt::Key_X, 7},          {Qt::Key_C, 8},
    {Qt::Key_V, 9},          {Qt::Key_B, 11},         {Qt::Key_Q, 12},
    {Qt::Key_W, 13},         {Qt::Key_E, 14},         {Qt::Key_R, 15},
    {Qt::Key_Y, 16},         {Qt::Key_T, 17},         {Qt::Key_1, 18},
    {Qt::Key_2, 19},         {Qt::Key_3, 20},         {Qt::Key_4, 21},
    {Qt::Key_6, 22},         {Qt::Key_5, 23},         {Qt::Key_Equal, 24},
    {Qt::Key_9, 25},         {Qt::Key_7, 26},         {Qt::Key_Minus, 27},
    {Qt::Key_8, 28},         {Qt::Key_0, 29},         {Qt::Key_BracketRight, 30},
    {Qt::Key_O, 31},         {Qt::Key_U, 32},         {Qt::Key_BracketLeft, 33},
    {Qt::Key_I, 34},         {Qt::Key_P, 35},         {Qt::Key_Return, 36},
    {Qt::Key_L, 37},         {Qt::Key_J, 38},         {Qt::Key_Apostrophe, 39},
    {Qt::Key_K, 40},         {Qt::Key_Semicolon, 41}, {Qt::Key_Backslash, 42},
    {Qt::Key_Comma, 43},     {Qt::Key_Slash, 44},     {Qt::Key_N, 45},
    {Qt::Key_M, 46},         {Qt::Key_Period, 47},    {Qt::Key_Tab, 48},
    {Qt::Key_Space, 49},     {Qt::Key_QuoteLeft, 50}, {Qt::Key_Backspace, 51},
    {Qt::Key_Escape, 53},    {Qt::Key_Enter, 76},     {Qt::Key_F1, 122},
    {Qt::Key_F2, 120},       {Qt::Key_F3, 99},        {Qt::Key_F4, 118},
    {Qt::Key_F5, 96},        {Qt::Key_F6, 97},        {Qt::Key_F7, 98},
    {Qt::Key_F8, 100},       {Qt::Key_F9, 101},       {Qt::Key_F10, 109},
    {Qt::Key_F11, 103},      {Qt::Key_F12, 111},      {Qt::Key_F13, 105},
    {Qt::Key_F14, 107},      {Qt::Key_F15, 113},      {Qt::Key_F16, 106},
    {Qt::Key_F17, 64},       {Qt::Key_F18, 79},       {Qt::Key_F19, 80},
    {Qt::Key_F20, 90},       {Qt::Key_Insert, 114},   {Qt::Key_Home, 115},
    {Qt::Key_PageUp, 116},   {Qt::Key_Delete, 117},   {Qt::Key_End, 119},
    {Qt::Key_PageDown, 121}, {Qt::Key_Left, 123},     {Qt::Key_Right, 124},
    {Qt::Key_Down, 125},     {Qt::Key_Up, 126},
};

// Lock keys and AltGr count as well, so that none of them can become the main key of a shortcut.
bool isModifierKey(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return false;
    }
}

// These are the table's codes for F1 to F20, in that order. They form no range: End (119) and
// PageDown (121) lie between F4 (118) and F1 (122), so each code has to be listed.
bool isFunctionKey(int keyCode) {
    static constexpr int functionKeys[] = {122, 120, 99,  118, 96,  97,  98, 100, 101, 109,
                                           103, 111, 105, 107, 113, 106, 64, 79,  80,  90};
    return std::find(std::begin(functionKeys), std::end(functionKeys), keyCode) != std::end(functionKeys);
}

// Modifiers outside these four, such as Qt's keypad flag, are dropped. A keypad key pressed with
// nothing held therefore gives 0 and counts as pressed alone.
int modifierMask(Qt::KeyboardModifiers modifiers) {
    int mask = 0;
    if (modifiers & Qt::ControlModifier) {
        mask |= KeyCombination::controlMask;
    }
    if (modifiers & Qt::AltModifier) {
        mask |= KeyCombination::optionMask;
    }
    if (modifiers & Qt::ShiftModifier) {
        mask |= KeyCombination::shiftMask;
    }
    if (modifiers & Qt::MetaModifier) {
        mask |= KeyCombination::commandMask;
    }
    return mask;
}

} // namespace

ShortcutRecorder::ShortcutRecorder(ShortcutRegistry& registry, QString name,
                                   std::vector<OtherShortcut> others)
    : registry_(registry), name_(std::move(name)), others_(std::move(others)) {}

std::optional<KeyCombination> ShortcutRecorder::combinationFor(const ShortcutKeyPress& press) const {
    if (isModifierKey(press.qtKey)) {
        return std::nullopt;
    }
    // Has to be an optional, because 0 is a valid code: it is the A key. The tests below ask
    // whether a code was found, not whether it is nonzero.
    std::optional<int> keyCode;
    if (press.nativeKeyCode != 0) {
        keyCode = registry_.keyCodeForNativeKey(press.nativeKeyCode);
    }
    // Reached with a native code of 0, or when the registry's lookup left keyCode empty. Each Qt
    // key occurs once in the table, so running on after a match changes nothing.
    if (!keyCode) {
        for (const QtKeyPosition& position : qtKeyPositions) {
            if (position.qtKey == press.qtKey) {
                keyCode = position.keyCode;
            }
        }
    }
    if (!keyCode) {
        return std::nullopt;
    }
    return KeyCombination{*keyCode, modifierMask(press.modifiers)};
}

ShortcutRecorder::Result ShortcutRecorder::keyPressed(const ShortcutKeyPress& press) {
    // Pressing Ctrl on the way to Ctrl+K arrives here as a press of its own. Without this exit it
    // would end in a refusal before K is reached.
    if (isModifierKey(press.qtKey)) {
        return {};
    }
    // Escape, Backspace and Delete act as commands only when nothing is held. Ctrl+Escape goes on
    // as a candidate with code 53, while Shift+Backspace goes on and is refused below for having
    // only Shift.
    const bool alone = modifierMask(press.modifiers) == 0;
    if (alone && press.qtKey == Qt::Key_Escape) {
        return {Outcome::cancelled, {}};
    }
    if (alone && (press.qtKey == Qt::Key_Backspace || press.qtKey == Qt::Key_Delete)) {
        registry_.removeCombination(name_);
        return {Outcome::cleared, {}};
    }
    const auto combination = combinationFor(press);
    if (!combination) {
        return refused(QStringLiteral("This key cannot be part of a shortcut."));
    }
    // Shift is masked out because Shift with a letter is ordinary typing. Shift+A leaves held at 0
    // and is refused, Ctrl+Shift+A keeps the control bit and passes, and F5 (code 96) passes even
    // with nothing held.
    const int held = combination->carbonModifiers & ~KeyCombination::shiftMask;
    if (held == 0 && !isFunctionKey(combination->carbonKeyCode)) {
        return refused(QStringLiteral("Add Ctrl, Alt or Super to %1, so that typing it still works.")
                           .arg(combination->displayText()));
    }
    // Looked up in the registry at each press, so a change to another shortcut counts at once. The
    // recorder's own name must not be in the list, or pressing its current combination again would
    // be refused. Running before whyUnavailable lets the message name the shortcut that is in the
    // way.
    for (const OtherShortcut& other : others_) {
        if (registry_.combination(other.name) == combination) {
            return refused(
                QStringLiteral("%1 is already the %2.").arg(combination->displayText(), other.title));
        }
    }
    if (const auto reason = registry_.whyUnavailable(*combination)) {
        // The reason is continued with a full stop, so it has to come without one at its end.
        return refused(*reason + QStringLiteral(". Choose another shortcut."));
    }
    // Read before setCombination, since afterwards the old value could no longer be relied on for
    // putting things back.
    const auto previous = registry_.combination(name_);
    if (!registry_.setCombination(name_, *combination)) {
        // An empty previous means the name had no combination, so going back means removing the
        // entry rather than setting one.
        if (previous) {
            registry_.setCombination(name_, *previous);
        } else {
            registry_.removeCombination(name_);
        }
        return refused(QStringLiteral("%1 could not be registered. Choose another shortcut.")
                           .arg(combination->displayText()));
    }
    return {Outcome::recorded, {}};
}
