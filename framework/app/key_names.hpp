// Names of Windows virtual-key codes, as the options screens show the
// player's key bindings.
#pragma once

#include <string>

// Codes 48-90 give their own character ('0'-'9', ':'-'@', 'A'-'Z'), codes
// 179-224 the character of code - 128; others their name from the key table
// ("RETURN", "F1", ...), or "UNKNOWN".
std::string GetKeyNameFromCode(int code);
