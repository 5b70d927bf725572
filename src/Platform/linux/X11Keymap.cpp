/*
 * Builds a two-way table between US key codes and the server's key codes, with XKB key names as
 * the meeting point, and reads from the same keyboard description what a key types. load() asks
 * the server and fills both; keycode(), carbonKeyCode() and text() then answer from that snapshot
 * without a further request. Copies of a keymap share one description. When a request fails the
 * table stays empty, and the lookups find nothing.
 */
#include "Platform/linux/X11Keymap.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XKBstr.h>
#include <cstring>
#include <string>
#include <xkbcommon/xkbcommon.h>

namespace {

struct Position {
    int carbon;
    const char* xkbName;
};

// A name has to match the server's spelling, at most four characters; a position the server does
// not name is simply left out of the table.
constexpr Position positions[] = {
    {0, "AC01"},   {1, "AC02"},   {2, "AC03"},   {3, "AC04"},   {4, "AC06"},   {5, "AC05"},   {6, "AB01"},
    {7, "AB02"},   {8, "AB03"},   {9, "AB04"},   {10, "LSGT"},  {11, "AB05"},  {12, "AD01"},  {13, "AD02"},
    {14, "AD03"},  {15, "AD04"},  {16, "AD06"},  {17, "AD05"},  {18, "AE01"},  {19, "AE02"},  {20, "AE03"},
    {21, "AE04"},  {22, "AE06"},  {23, "AE05"},  {24, "AE12"},  {25, "AE09"},  {26, "AE07"},  {27, "AE11"},
    {28, "AE08"},  {29, "AE10"},  {30, "AD12"},  {31, "AD09"},  {32, "AD07"},  {33, "AD11"},  {34, "AD08"},
    {35, "AD10"},  {36, "RTRN"},  {37, "AC09"},  {38, "AC07"},  {39, "AC11"},  {40, "AC08"},  {41, "AC10"},
    {42, "BKSL"},  {43, "AB08"},  {44, "AB10"},  {45, "AB06"},  {46, "AB07"},  {47, "AB09"},  {48, "TAB"},
    {49, "SPCE"},  {50, "TLDE"},  {51, "BKSP"},  {53, "ESC"},   {54, "RWIN"},  {55, "LWIN"},  {56, "LFSH"},
    {57, "CAPS"},  {58, "LALT"},  {59, "LCTL"},  {60, "RTSH"},  {61, "RALT"},  {62, "RCTL"},  {64, "FK17"},
    {65, "KPDL"},  {67, "KPMU"},  {69, "KPAD"},  {71, "NMLK"},  {75, "KPDV"},  {76, "KPEN"},  {78, "KPSU"},
    {79, "FK18"},  {80, "FK19"},  {81, "KPEQ"},  {82, "KP0"},   {83, "KP1"},   {84, "KP2"},   {85, "KP3"},
    {86, "KP4"},   {87, "KP5"},   {88, "KP6"},   {89, "KP7"},   {90, "FK20"},  {91, "KP8"},   {92, "KP9"},
    {96, "FK05"},  {97, "FK06"},  {98, "FK07"},  {99, "FK03"},  {100, "FK08"}, {101, "FK09"}, {103, "FK11"},
    {105, "FK13"}, {106, "FK16"}, {107, "FK14"}, {109, "FK10"}, {111, "FK12"}, {113, "FK15"}, {114, "INS"},
    {115, "HOME"}, {116, "PGUP"}, {117, "DELE"}, {118, "FK04"}, {119, "END"},  {120, "FK02"}, {121, "PGDN"},
    {122, "FK01"}, {123, "LEFT"}, {124, "RGHT"}, {125, "DOWN"}, {126, "UP"},
};

// XKB names fill a fixed four bytes and have no terminator when all four are used, so "AC01" is
// cut by length while "TAB" ends at its zero byte.
std::string keyName(const char* name) {
    return std::string(name, strnlen(name, XkbKeyNameLength));
}

} // namespace

X11Keymap X11Keymap::load(Display* display) {
    X11Keymap keymap;
    XkbDescPtr desc = XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
    if (desc == nullptr) {
        return keymap;
    }
    // From here the shared pointer owns the description; True makes Xlib free the structure
    // together with all its parts.
    keymap.desc_.reset(desc, [](XkbDescPtr owned) { XkbFreeKeyboard(owned, 0, True); });
    if (XkbGetNames(display, XkbKeyNamesMask | XkbKeyAliasesMask, desc) == Success && desc->names &&
        desc->names->keys) {
        std::map<std::string, int> byName;
        for (int code = desc->min_key_code; code <= desc->max_key_code; ++code) {
            const auto name = keyName(desc->names->keys[code].name);
            if (!name.empty()) {
                byName.emplace(name, code);
            }
        }
        // Aliases come after the real names because emplace keeps what is already there: an alias
        // never displaces a key that bears the name itself.
        for (int i = 0; i < desc->names->num_key_aliases; ++i) {
            const auto& alias = desc->names->key_aliases[i];
            const auto real = byName.find(keyName(alias.real));
            if (real != byName.end()) {
                byName.emplace(keyName(alias.alias), real->second);
            }
        }
        for (const auto& position : positions) {
            const auto found = byName.find(position.xkbName);
            if (found != byName.end()) {
                keymap.keycodes_[position.carbon] = found->second;
            }
        }
    }
    return keymap;
}

std::optional<int> X11Keymap::keycode(int carbonKeyCode) const {
    const auto found = keycodes_.find(carbonKeyCode);
    if (found == keycodes_.end()) {
        return std::nullopt;
    }
    return found->second;
}

// Walks the table in ascending order of US key code, so if two positions lead to one X key code
// the lower is returned.
std::optional<int> X11Keymap::carbonKeyCode(int keycode) const {
    for (const auto& [carbon, code] : keycodes_) {
        if (code == keycode) {
            return carbon;
        }
    }
    return std::nullopt;
}

std::optional<QString> X11Keymap::text(int carbonKeyCode, int group) const {
    const auto code = keycode(carbonKeyCode);
    if (!code || !desc_ || !desc_->map) {
        return std::nullopt;
    }
    const int groups = XkbKeyNumGroups(desc_.get(), *code);
    // A key that exists but carries no symbols gives an empty text, unlike the missing key above,
    // which gives none.
    if (groups == 0) {
        return QString();
    }
    // A group the key lacks falls back to its first: with two groups, group 1 is used as it is and
    // group 2 becomes 0.
    const KeySym symbol = XkbKeySymEntry(desc_.get(), *code, 0, group < groups ? group : 0);
    char utf8[16] = {};
    const int length = xkb_keysym_to_utf8(xkb_keysym_t(symbol), utf8, sizeof utf8);
    if (length <= 0) {
        return QString();
    }
    // The length counts the terminating zero, so "a" reports 2 and one byte is dropped.
    return QString::fromUtf8(utf8, length - 1);
}
