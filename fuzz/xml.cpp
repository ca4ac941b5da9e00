// Fuzzes the XML reader: the input is a document read element by element.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "framework/resources/xml_parser.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/orvo_fuzz_xml_" + std::to_string(getpid()) + ".xml";
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    fwrite(data, 1, size, file);
    fclose(file);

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
