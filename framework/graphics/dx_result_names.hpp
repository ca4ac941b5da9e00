// Symbolic names of the result codes of the drawing, 3D and sound device
// interfaces, for error texts of the form step + ": " + name.
#pragma once

#include <cstdint>
#include <span>
#include <string>

struct DirectXResultEntry {
    uint32_t code;
    const char* name;
};

// The name of a known result code; any other code as lower-case hexadecimal
// digits without prefix or leading zeros ("8876ffff").
std::string DirectXResultName(int32_t code);

// Every known code with its name, one entry per code.
std::span<const DirectXResultEntry> DirectXResultTable();
