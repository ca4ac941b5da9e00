// A small, forgiving, character-level XML reader: hands out one element at a
// time (start tag with attributes, end tag, text, processing instruction) and
// keeps the path of the open start tags. Files are read through the pak file
// calls, so a document in the archive and one on the disk read alike; a
// document already in memory reads the same way.
//
// Any input ends in time proportional to its size: elements nest at most
// kMaxDepth deep, and the open tags' names together are at most
// kMaxSectionLength characters (every element carries a copy of them).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framework/resources/pak_interface.hpp"

namespace Orvo {

struct XMLNode {
    enum Type { kNone = 0, kStart = 1, kEnd = 2, kText = 3, kInstruction = 4, kComment = 5 };

    int type = kNone;
    std::string section;      // the open start tags when the element began
    std::string value;        // tag name, text, or instruction target
    std::string instruction;  // rest of a processing instruction
    std::map<std::string, std::string> attributes;
};

class XMLParser {
public:
    XMLParser() = default;
    virtual ~XMLParser();
    XMLParser(const XMLParser&) = delete;
    XMLParser& operator=(const XMLParser&) = delete;

    // Deepest nesting of elements a document may hold.
    static constexpr int kMaxDepth = 256;
    // Longest section (the open tags' names joined by '/').
    static constexpr size_t kMaxSectionLength = 4096;

    // Opens the file and picks the character reader from its signature
    // (UTF-8, UTF-16 in either byte order, else plain bytes).
    bool OpenDocument(const std::string& path);
    // Reads the document from the bytes given, as OpenDocument reads a file;
    // the path names it in FilePath.
    void OpenDocumentBytes(const std::string& path, std::vector<uint8_t> bytes);
    // The next element; false at the end of the file or on an error.
    // Comments are skipped.
    bool ReadNode(XMLNode* node);

    bool Failed() const { return mHadError; }
    std::string ErrorText() const { return mErrorText; }
    int LineNumber() const { return mLine; }
    std::string FilePath() const { return mFilePath; }

private:
    enum class Reader { kByte, kUtf8, kUtf16 };
    enum class Got { kChar, kEnd, kIllegal };

    Got ReadChar(uint32_t& c);
    Got ReadByte(uint32_t& c);
    Got ReadUtf8(uint32_t& c);
    Got ReadUtf16(uint32_t& c);
    bool ReadUnit(uint32_t& unit);
    // The next n bytes of the document, all of them or none.
    bool ReadBytes(uint8_t* out, size_t n);
    // Picks the reader from the document's first bytes and resets the state.
    void BeginDocument(const std::string& path, const uint8_t* head, size_t got);
    void RecordError(const std::string& text);
    void PushBackEndTag(const std::string& name);

    std::string mFilePath;
    std::string mErrorText;
    int mLine = 0;
    PakFileHandle* mFile = nullptr;
    std::vector<uint8_t> mBytes;  // the document, when it was given in memory
    size_t mBytesAt = 0;
    bool mFromBytes = false;
    bool mHadError = false;
    std::vector<uint32_t> mPushBack;  // read again before the file, last first
    std::string mSection;
    int mDepth = 0;  // open start tags
    bool mSawRoot = false;  // a start tag has been read
    Reader mReader = Reader::kByte;
    bool mFirstChar = true;
    bool mByteSwap = false;
};

}  // namespace Orvo
