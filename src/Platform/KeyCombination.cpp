/*
 * Converts a key combination to and from its stored JSON and builds the text shown for it. Both
 * directions use the same two member names, so a change to one must be made in the other, and in
 * data already stored. The display text puts the modifiers in a fixed order and takes the key's
 * name from a table of key positions, not from the user's layout.
 */
#include "Platform/KeyCombination.h"

#include <QStringList>
#include <nlohmann/json.hpp>

namespace {

struct NamedKey {
    int code;
    const char* name;
};

// Key positions of the US (ANSI) keyboard and the names shown for them.
constexpr NamedKey keyNames[] = {
    {0, "A"},        {1, "S"},      {2, "D"},          {3, "F"},       {4, "H"},      {5, "G"},
    {6, "Z"},        {7, "X"},      {8, "C"},          {9, "V"},       {11, "B"},     {12, "Q"},
    {13, "W"},       {14, "E"},     {15, "R"},         {16, "Y"},      {17, "T"},     {18, "1"},
    {19, "2"},       {20, "3"},     {21, "4"},         {22, "6"},      {23, "5"},     {24, "="},
    {25, "9"},       {26, "7"},     {27, "-"},         {28, "8"},      {29, "0"},     {30, "]"},
    {31, "O"},       {32, "U"},     {33, "["},         {34, "I"},      {35, "P"},     {36, "Return"},
    {37, "L"},       {38, "J"},     {39, "'"},         {40, "K"},      {41, ";"},     {42, "\\"},
    {43, ","},       {44, "/"},     {45, "N"},         {46, "M"},      {47, "."},     {48, "Tab"},
    {49, "Space"},   {50, "`"},     {51, "Backspace"}, {53, "Esc"},    {96, "F5"},    {97, "F6"},
    {98, "F7"},      {99, "F3"},    {100, "F8"},       {101, "F9"},    {103, "F11"},  {105, "F13"},
    {106, "F16"},    {107, "F14"},  {109, "F10"},      {111, "F12"},   {113, "F15"},  {114, "Insert"},
    {115, "Home"},   {116, "PgUp"}, {117, "Del"},      {118, "F4"},    {119, "End"},  {120, "F2"},
    {121, "PgDown"}, {122, "F1"},   {123, "Left"},     {124, "Right"}, {125, "Down"}, {126, "Up"},
    {64, "F17"},     {79, "F18"},   {80, "F19"},       {90, "F20"},
};

} // namespace

QString KeyCombination::toJsonText() const {
    nlohmann::ordered_json object;
    object["carbonKeyCode"] = carbonKeyCode;
    object["carbonModifiers"] = carbonModifiers;
    return QString::fromStdString(object.dump());
}

std::optional<KeyCombination> KeyCombination::fromJsonText(const QString& text) {
    // With exceptions switched off, malformed text gives a discarded value, which is not an object
    // and so leaves through the same check as an array or a number.
    const auto parsed = nlohmann::json::parse(text.toStdString(), nullptr, false);
    if (!parsed.is_object()) {
        return std::nullopt;
    }
    const auto code = parsed.find("carbonKeyCode");
    const auto modifiers = parsed.find("carbonModifiers");
    // A fraction such as 49.0 is refused too, as it parses as a float. Further members are
    // ignored.
    if (code == parsed.end() || modifiers == parsed.end() || !code->is_number_integer() ||
        !modifiers->is_number_integer()) {
        return std::nullopt;
    }
    return KeyCombination{code->get<int>(), modifiers->get<int>()};
}

// A position missing from the table still gets a readable name: 10 gives "Key 10".
QString KeyCombination::keyName(int carbonKeyCode) {
    for (const auto& key : keyNames) {
        if (key.code == carbonKeyCode) {
            return QString::fromUtf8(key.name);
        }
    }
    return QStringLiteral("Key %1").arg(carbonKeyCode);
}

// Code 49 with modifiers 2048 (0x800) gives "Alt+Space". Bits outside the four masks are not
// shown.
QString KeyCombination::displayText() const {
    QStringList parts;
    if (carbonModifiers & controlMask) {
        parts << QStringLiteral("Ctrl");
    }
    if (carbonModifiers & optionMask) {
        parts << QStringLiteral("Alt");
    }
    if (carbonModifiers & shiftMask) {
        parts << QStringLiteral("Shift");
    }
    if (carbonModifiers & commandMask) {
        parts << QStringLiteral("Super");
    }
    parts << keyName(carbonKeyCode);
    return parts.join(QLatin1Char('+'));
}
