// Fuzzes the XML reader: the input is a document read element by element.
#include <cstdint>
#include <cstdio>
#include <string>

#include "framework/resources/xml_parser.hpp"
#include "fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = OrvoFuzz::WriteInputFile(data, size, "input.xml");
    if (path.empty())
        return 0;

    Orvo::XMLParser parser;
    if (!parser.OpenDocument(path))
        return 0;
    Orvo::XMLNode node;
    size_t total = 0;
    while (parser.ReadNode(&node)) {
        total += node.value.size() + node.attributes.size();
    }
    return total == SIZE_MAX ? 1 : 0;
}
