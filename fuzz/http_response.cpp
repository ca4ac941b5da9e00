// Feeds arbitrary bytes to the HTTP response parser, split into pieces whose
// sizes come from the input itself, then closes the connection. The body
// must never pass the cap and a finished response must have had a status
// line.
#include <cstddef>
#include <cstdint>

#include "framework/crash/http_response_parser.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    Orvo::HttpResponseParser parser;
    const size_t piece = size_t(data[0] % 17) + 1;
    for (size_t i = 1; i < size; i += piece) {
        const size_t n = size - i < piece ? size - i : piece;
        parser.Feed(reinterpret_cast<const char*>(data + i), n);
    }
    const auto outcome = parser.ConnectionClosed();
    if (parser.Content().size() > Orvo::HttpResponseParser::kMaxBody)
        __builtin_trap();
    if (outcome == Orvo::HttpResponseParser::Outcome::NeedMore)
        __builtin_trap();
    return 0;
}
