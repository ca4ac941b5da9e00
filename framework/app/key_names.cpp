/*
 * Turns a virtual-key code into the text shown for it. Two code ranges are answered by arithmetic
 * on the code itself, the rest by a linear search of a fixed table, and a code found nowhere gets
 * the same text as code 0. The table holds no code from either range, so the order of the range
 * tests and the search does not change a result.
 */
#include "framework/app/key_names.hpp"

namespace {

struct KeyName {
    const char* name;
    int code;
};

// Searched in order: where several names share a code the first one wins
// (21 is "KANA", 25 is "HANJA").
constexpr KeyName kKeyNames[] = {
    {"UNKNOWN", 0},     {"LBUTTON", 1},     {"RBUTTON", 2},     {"CANCEL", 3},      {"MBUTTON", 4},
    {"BACK", 8},        {"TAB", 9},         {"CLEAR", 12},      {"RETURN", 13},     {"SHIFT", 16},
    {"CONTROL", 17},    {"MENU", 18},       {"PAUSE", 19},      {"CAPITAL", 20},    {"KANA", 21},
    {"HANGEUL", 21},    {"HANGUL", 21},     {"JUNJA", 23},      {"FINAL", 24},      {"HANJA", 25},
    {"KANJI", 25},      {"ESCAPE", 27},     {"CONVERT", 28},    {"NONCONVERT", 29}, {"ACCEPT", 30},
    {"MODECHANGE", 31}, {"SPACE", 32},      {"PRIOR", 33},      {"NEXT", 34},       {"END", 35},
    {"HOME", 36},       {"LEFT", 37},       {"UP", 38},         {"RIGHT", 39},      {"DOWN", 40},
    {"SELECT", 41},     {"PRINT", 42},      {"EXECUTE", 43},    {"SNAPSHOT", 44},   {"INSERT", 45},
    {"DELETE", 46},     {"HELP", 47},       {"LWIN", 91},       {"RWIN", 92},       {"APPS", 93},
    {"NUMPAD0", 96},    {"NUMPAD1", 97},    {"NUMPAD2", 98},    {"NUMPAD3", 99},    {"NUMPAD4", 100},
    {"NUMPAD5", 101},   {"NUMPAD6", 102},   {"NUMPAD7", 103},   {"NUMPAD8", 104},   {"NUMPAD9", 105},
    {"MULTIPLY", 106},  {"ADD", 107},       {"SEPARATOR", 108}, {"SUBTRACT", 109},  {"DECIMAL", 110},
    {"DIVIDE", 111},    {"F1", 112},        {"F2", 113},        {"F3", 114},        {"F4", 115},
    {"F5", 116},        {"F6", 117},        {"F7", 118},        {"F8", 119},        {"F9", 120},
    {"F10", 121},       {"F11", 122},       {"F12", 123},       {"F13", 124},       {"F14", 125},
    {"F15", 126},       {"F16", 127},       {"F17", 128},       {"F18", 129},       {"F19", 130},
    {"F20", 131},       {"F21", 132},       {"F22", 133},       {"F23", 134},       {"F24", 135},
    {"NUMLOCK", 144},   {"SCROLL", 145},
};

}  // namespace

std::string GetKeyNameFromCode(int code)
{
    // The code is already the ASCII value: 65 gives "A" and 48 gives "0".
    if (code >= 48 && code <= 90)
        return std::string(1, char(code));
    // Taking 128 off lands in ASCII again: 179 gives "3", 219 gives "[" and 224 gives a backquote.
    if (code >= 179 && code <= 224)
        return std::string(1, char(code - 128));
    for (const KeyName& key : kKeyNames)
        if (key.code == code)
            return key.name;
    // Gaps in the table, such as 5 to 7, and negative codes end here.
    return "UNKNOWN";
}
