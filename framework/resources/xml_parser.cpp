// The XML reader: character decoding and the element state machine.
#include "framework/resources/xml_parser.hpp"

#include <algorithm>
#include <string_view>

#include "framework/base/common.hpp"

namespace Orvo {

namespace {

// Characters beyond 16 bits do not fit the parser's characters; they are
// delivered as the replacement character.
constexpr uint32_t kReplacement = 0xFFFD;

// A fixed list holds for any character value here, up to 0xFFFF; the C library's isspace is
// defined only for unsigned char values and EOF.
bool IsWhite(uint32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool EndsWith(const std::string& s, const char* tail)
{
    size_t n = std::char_traits<char>::length(tail);
    // The length test comes first because s.size() - n would wrap round for a text shorter than
    // the tail.
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Attribute names and values are collected as wide text, entity-decoded,
// then converted (a text that does not convert becomes empty).
std::string DecodeAttribute(const std::wstring& text) { return WStringToString(XMLDecodeWString(text)); }

}  // namespace

XMLParser::~XMLParser()
{
    // Reaching the end of a document or an error leaves the file open; it is closed here or by the
    // next open call.
    if (mFile != nullptr)
        PakFileClose(mFile);
}

// Only notes the error, and a later one replaces the text. Stopping is up to the caller, so
// ReadNode returns false after each call.
void XMLParser::RecordError(const std::string& text)
{
    mHadError = true;
    mErrorText = text;
}

bool XMLParser::OpenDocument(const std::string& path)
{
    if (mFile != nullptr) {
        PakFileClose(mFile);
        mFile = nullptr;
    }
    mFromBytes = false;
    mBytes.clear();
    mPushBack.clear();
    mFile = PakFileOpen(path, "r");
    if (mFile == nullptr) {
        // BeginDocument is not reached on this path, so the line number is cleared here.
        mLine = 0;
        RecordError("Unable to open file " + path);
        return false;
    }
    // The signature is looked at and the file rewound: the readers skip it.
    uint8_t head[3] = {};
    size_t got = 0;
    // Read byte by byte so that got is right for very short files: a file of two bytes gives got =
    // 2, and the UTF-16 signature can still be recognised.
    while (got < 3 && PakFileRead(&head[got], 1, 1, mFile) == 1)
        ++got;
    PakFileSeek(mFile, 0, SEEK_SET);
    BeginDocument(path, head, got);
    return true;
}

void XMLParser::OpenDocumentBytes(const std::string& path, std::vector<uint8_t> bytes)
{
    if (mFile != nullptr) {
        PakFileClose(mFile);
        mFile = nullptr;
    }
    mPushBack.clear();
    // The bytes must be in place before BeginDocument, which looks at them through mBytes.data().
    // An empty document passes got = 0, so the pointer is not read.
    mBytes = std::move(bytes);
    mBytesAt = 0;
    mFromBytes = true;
    BeginDocument(path, mBytes.data(), std::min<size_t>(mBytes.size(), 3));
}

// Both open calls end here, after setting the source and emptying mPushBack, which is not reset
// here. The two UTF-16 signatures pick the same reader; ReadUtf16 settles the byte order from the
// first unit. A document with no signature, even one written in UTF-8, goes to ReadByte and yields
// one character per byte.
void XMLParser::BeginDocument(const std::string& path, const uint8_t* head, size_t got)
{
    mReader = Reader::kByte;
    if (got >= 2 && ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF)))
        mReader = Reader::kUtf16;
    if (got >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF)
        mReader = Reader::kUtf8;

    mFilePath = path;
    mSection.clear();
    mDepth = 0;
    mSawRoot = false;
    mLine = 1;
    mHadError = false;
    mErrorText.clear();
    mFirstChar = true;
    mByteSwap = false;
}

bool XMLParser::ReadBytes(uint8_t* out, size_t n)
{
    if (mFromBytes) {
        // mBytesAt never passes the size, so the subtraction cannot wrap. With too few bytes left
        // nothing is consumed: a single odd byte at the end of UTF-16 data reads as the end.
        if (mBytes.size() - mBytesAt < n)
            return false;
        std::copy_n(mBytes.data() + mBytesAt, n, out);
        mBytesAt += n;
        return true;
    }
    return mFile != nullptr && PakFileRead(out, n, 1, mFile) == 1;
}

XMLParser::Got XMLParser::ReadByte(uint32_t& c)
{
    uint8_t b = 0;
    if (!ReadBytes(&b, 1))
        return Got::kEnd;
    c = b;
    return Got::kChar;
}

// Takes the sequence length from the lead byte, then adds six bits from each following byte. For
// E2 82 AC the lead matches mask 0xF0, giving length 3 and value 2; 82 makes it 0x82 and AC makes
// it 0x20AC.
XMLParser::Got XMLParser::ReadUtf8(uint32_t& c)
{
    for (;;) {
        uint8_t b = 0;
        if (!ReadBytes(&b, 1))
            return Got::kEnd;
        if (b < 0x80) {
            c = b;
            return Got::kChar;
        }
        // 0x80 to 0xBF can only continue a sequence, never start one.
        if ((b & 0xC0) != 0xC0)
            return Got::kIllegal;
        static const uint8_t kMasks[] = {0xE0, 0xF0, 0xF8, 0xFC};
        int length = 0;
        uint8_t mask = 0;
        for (int i = 0; i < 4; ++i) {
            // True when the lead byte has all the mask's bits set but the lowest, which must be 0:
            // 110xxxxx for 0xE0 (two bytes) up to 111110xx for 0xFC (five bytes). Lead bytes from
            // 0xFC up match no mask and leave length at 0.
            if ((b & kMasks[i]) == uint8_t((kMasks[i] << 1) & kMasks[i])) {
                length = i + 2;
                mask = kMasks[i];
                break;
            }
        }
        if (length == 0)
            return Got::kIllegal;
        uint32_t value = b & uint8_t(~mask);
        uint8_t first = 0;
        for (int i = 1; i < length; ++i) {
            uint8_t next = 0;
            // Data that stops inside a sequence is illegal, not a plain end, so ReadNode reports
            // it even after the root has closed.
            if (!ReadBytes(&next, 1) || (next & 0xC0) != 0x80)
                return Got::kIllegal;
            if (i == 1)
                first = next;
            value = (value << 6) | (next & 0x3F);
        }
        // Rejects values written in more bytes than they need, which would give one character
        // several spellings: C0 AF would decode to 0x2F, a slash, but C0 & 0x3E is 0. The longer
        // forms also need the second byte's top payload bits, kept in first.
        bool overlong = (length == 2 && (b & 0x3E) == 0) || (length == 3 && (b & 0x1F) == 0 && (first & 0x20) == 0) ||
                        (length == 4 && (b & 0x0F) == 0 && (first & 0x30) == 0) ||
                        (length == 5 && (b & 0x07) == 0 && (first & 0x38) == 0);
        if (overlong || (value >= 0xD800 && value <= 0xDFFF) || value == 0xFFFE || value == 0xFFFF)
            return Got::kIllegal;
        // This reader is chosen only for a document that begins with EF BB BF, so its first
        // character is this mark and is dropped. A later 0xFEFF is delivered like any other
        // character.
        if (value == 0xFEFF && mFirstChar) {
            mFirstChar = false;
            continue;
        }
        c = value > 0xFFFF ? kReplacement : value;
        return Got::kChar;
    }
}

bool XMLParser::ReadUnit(uint32_t& unit)
{
    uint8_t b[2];
    if (!ReadBytes(b, 2))
        return false;
    // Always put together low byte first: FF FE gives 0xFEFF and FE FF gives 0xFFFE, which is how
    // ReadUtf16 tells the byte orders apart.
    unit = uint32_t(b[0]) | (uint32_t(b[1]) << 8);
    return true;
}

XMLParser::Got XMLParser::ReadUtf16(uint32_t& c)
{
    uint32_t unit = 0;
    if (!ReadUnit(unit))
        return Got::kEnd;
    if (mFirstChar) {
        mFirstChar = false;
        if (unit == 0xFEFF || unit == 0xFFFE) {
            mByteSwap = unit == 0xFFFE;
            // The mark is not delivered; the unit after it takes its place and still goes through
            // the swap below, which already uses the new mByteSwap.
            if (!ReadUnit(unit))
                return Got::kEnd;
        }
    }
    auto swap = [this](uint32_t u) { return mByteSwap ? ((u & 0xFF) << 8) | (u >> 8) : u; };
    unit = swap(unit);
    if ((unit & 0xFC00) == 0xD800) {
        // A leading surrogate needs its trailing half; otherwise reading ends.
        uint32_t low = 0;
        if (!ReadUnit(low))
            return Got::kEnd;
        low = swap(low);
        if ((low & 0xFC00) != 0xDC00)
            return Got::kEnd;
        // Both halves have been consumed, so a pair counts as one character.
        c = kReplacement;
        return Got::kChar;
    }
    c = unit;
    return Got::kChar;
}

XMLParser::Got XMLParser::ReadChar(uint32_t& c)
{
    // Pushed-back characters are already decoded, so they skip the readers and come out ahead of
    // the rest of the document.
    if (!mPushBack.empty()) {
        c = mPushBack.back();
        mPushBack.pop_back();
        return Got::kChar;
    }
    switch (mReader) {
    case Reader::kUtf8: return ReadUtf8(c);
    case Reader::kUtf16: return ReadUtf16(c);
    default: return ReadByte(c);
    }
}

// Lets a self-closing element come out as a start and an end: ReadNode returns the start tag, and
// the next call reads this end tag as if the document held it, closing the section in the usual
// way.
void XMLParser::PushBackEndTag(const std::string& name)
{
    // Pushed in reverse so that "</name>" is read in order.
    mPushBack.push_back('>');
    for (auto it = name.rbegin(); it != name.rend(); ++it)
        mPushBack.push_back(static_cast<unsigned char>(*it));
    // The cast keeps bytes above 0x7F positive: 0xE9 goes in as 0xE9, where a signed char would
    // widen to 0xFFFFFFE9.
    mPushBack.push_back('/');
    mPushBack.push_back('<');
}

// Each pass of the outer loop reads one element; comments and declarations go round again instead
// of returning. The section is copied before the element is read, so a start tag b inside a
// carries "a", while its end tag carries "a/b".
bool XMLParser::ReadNode(XMLNode* node)
{
    for (;;) {
        node->type = XMLNode::kNone;
        node->section = mSection;
        node->value.clear();
        node->instruction.clear();
        node->attributes.clear();

        bool pendingSpace = false, inQuote = false, quoteClosed = false, inAttributes = false, afterEquals = false;
        // A declaration ("<!DOCTYPE ...>" and any other "<!" tag but a
        // comment) is skipped whole, with its quoted parts and its bracketed
        // internal subset, as comments are.
        bool declaration = false, declarationComment = false;
        uint32_t declarationQuote = 0;
        int declarationDepth = 0;
        std::string declarationTail;  // its last characters, to find comments
        std::wstring attrName, attrValue, lastAttrName;
        auto addAttribute = [&]() {
            node->attributes[DecodeAttribute(attrName)] = DecodeAttribute(attrValue);
        };

        bool finished = false;
        while (!finished) {
            uint32_t c = 0;
            Got got = ReadChar(c);
            if (got != Got::kChar) {
                // An illegal character is reported as such; the end of the
                // file inside an element is an error of its own.
                // A document must hold a root element, closed before the end:
                // a file cut short anywhere fails.
                if (got == Got::kIllegal)
                    RecordError("Illegal Character");
                else if (node->type != XMLNode::kNone || !mSawRoot || !mSection.empty())
                    RecordError("Unexpected End of File");
                return false;
            }
            if (c == '\n')
                ++mLine;
            // Tag names, text and instructions are built from this low byte; attribute names and
            // values take the whole of c.
            char low = char(c & 0xFF);

            if (declaration) {
                declarationTail += low;
                // Four characters are enough for the longer of the two marks searched for, the
                // comment opener.
                if (declarationTail.size() > 4)
                    declarationTail.erase(0, 1);
                // The comment test comes before the quote test, or an apostrophe in a comment such
                // as "don't" would open a quote and hide the end of the declaration.
                if (declarationComment) {
                    if (EndsWith(declarationTail, "-->"))
                        declarationComment = false;
                } else if (declarationQuote != 0) {
                    if (c == declarationQuote)
                        declarationQuote = 0;
                } else if (c == '"' || c == '\'') {
                    declarationQuote = c;
                } else if (declarationDepth > 0 && EndsWith(declarationTail, "<!--")) {
                    declarationComment = true;
                    // Emptied so that the opener's own dashes cannot serve as the closing ones:
                    // the end mark must consist wholly of later characters.
                    declarationTail.clear();
                } else if (c == '[') {
                    ++declarationDepth;
                } else if (c == ']' && declarationDepth > 0) {
                    --declarationDepth;
                } else if (c == '>' && declarationDepth == 0) {
                    // Only a '>' outside the brackets ends the declaration. In <!DOCTYPE a
                    // [<!ELEMENT b ANY>]> the first one is met at depth 1 and passed over, the
                    // last at depth 0.
                    finished = true;
                }
                continue;
            }
            // Handled before quotes and tags, so nothing in a comment but its end mark has a
            // meaning. The opener is already consumed, so text must hold two dashes of its own
            // before the '>'.
            if (node->type == XMLNode::kComment) {
                node->instruction += low;
                std::string& text = node->instruction;
                if (c == '>' && text.size() > 2 && text[text.size() - 2] == '-' && text[text.size() - 3] == '-') {
                    text.resize(text.size() - 3);
                    finished = true;
                }
                continue;
            }
            if (node->type == XMLNode::kInstruction) {
                // Characters go to value until the first white space, which itself starts the
                // instruction. For <?xml version="1.0"?> value is "xml" and instruction begins
                // with the space before version.
                std::string& target = (!node->instruction.empty() || IsWhite(c)) ? node->instruction : node->value;
                target += low;
                if (c == '>' && target.size() > 1 && EndsWith(target, "?>")) {
                    target.resize(target.size() - 2);
                    finished = true;
                }
                continue;
            }

            bool ordinary = false;
            if (c == '"') {
                inQuote = !inQuote;
                if (node->type == XMLNode::kNone || node->type == XMLNode::kText) {
                    // In text the quote is kept as a character but still flips inQuote, so a '<'
                    // between two quotes in text is ordinary too.
                    ordinary = true;
                } else {
                    if (!inQuote)
                        quoteClosed = true;
                    continue;
                }
            } else if (inQuote) {
                ordinary = true;
            } else if (c == '<') {
                if (node->type == XMLNode::kText) {
                    // The '<' belongs to the next element; putting it back lets the following call
                    // start with it while this one returns the text.
                    mPushBack.push_back('<');
                    finished = true;
                    continue;
                }
                if (node->type != XMLNode::kNone) {
                    RecordError("Unexpected '<'");
                    return false;
                }
                node->type = XMLNode::kStart;
                continue;
            } else if (c == '>') {
                if (node->type == XMLNode::kStart) {
                    // A slash set off by a space, as in <a x="1" />, has been collected as an
                    // attribute name. It is cleared so that it is not stored as an attribute.
                    if (attrName == L"/") {
                        PushBackEndTag(node->value);
                        attrName.clear();
                    } else {
                        if (!attrName.empty()) {
                            lastAttrName = attrName;
                            addAttribute();
                            attrName.clear();
                            attrValue.clear();
                        }
                        if (!lastAttrName.empty()) {
                            // With no space before it, the slash has run into the last value:
                            // x="1"/ was stored as "1/". It is taken off again and the end tag
                            // pushed back.
                            std::string& last = node->attributes[DecodeAttribute(lastAttrName)];
                            if (!last.empty() && last.back() == '/') {
                                last = XMLDecodeString(last.substr(0, last.size() - 1));
                                PushBackEndTag(node->value);
                            }
                        } else if (!node->value.empty() && node->value.back() == '/') {
                            node->value.pop_back();
                            PushBackEndTag(node->value);
                        }
                    }
                    // Every later element copies the section: its length,
                    // and so the time per element, stays bounded.
                    if (mDepth >= kMaxDepth) {
                        RecordError("Elements Nested Deeper Than " + std::to_string(kMaxDepth));
                        return false;
                    }
                    // The added 1 is the '/' that joins the names: "a/b" and "c" make 3 + 1 + 1 =
                    // 5. Both limits are tested before mDepth and mSection change.
                    if (mSection.size() + (mSection.empty() ? 0 : 1) + node->value.size() > kMaxSectionLength) {
                        RecordError("Open Element Names Longer Than " + std::to_string(kMaxSectionLength) +
                                    " Characters");
                        return false;
                    }
                    ++mDepth;
                    mSection += (mSection.empty() ? "" : "/") + node->value;
                    mSawRoot = true;
                    finished = true;
                    continue;
                }
                if (node->type == XMLNode::kEnd) {
                    // The section serves as the stack of open tags. With "a/b" the slash is at 1,
                    // the innermost name is "b", and cutting to length 1 leaves "a". No slash and
                    // a section that is not empty means only the root is open.
                    size_t slash = mSection.rfind('/');
                    if (slash == std::string::npos && mSection.empty()) {
                        RecordError("Unexpected End");
                        return false;
                    }
                    std::string innermost = slash == std::string::npos ? mSection : mSection.substr(slash + 1);
                    if (node->value != innermost) {
                        RecordError("End '" + node->value + "' Doesn't Match Start '" + innermost + "'");
                        return false;
                    }
                    mSection.resize(slash == std::string::npos ? 0 : slash);
                    --mDepth;
                    finished = true;
                    continue;
                }
                RecordError("Unexpected '>'");
                return false;
            } else if (c == '/' && node->type == XMLNode::kStart && node->value.empty()) {
                // Only a slash straight after '<' makes an end tag; once the name has begun, it is
                // collected as an ordinary character.
                node->type = XMLNode::kEnd;
                continue;
            } else if (c == '?' && node->type == XMLNode::kStart && node->value.empty()) {
                node->type = XMLNode::kInstruction;
                continue;
            } else if (IsWhite(c)) {
                // White space is only remembered here and acted on when another character follows.
                // A text "  a \n b " thus becomes "a b", and white space alone never turns into a
                // text element, so blanks after the root still end the document normally.
                if (!node->value.empty())
                    pendingSpace = true;
                continue;
            } else if (c < 0x20) {
                // Tab, line feed and the other white space below 0x20 were taken by the branch
                // above, so this leaves the remaining control characters. Inside quotes they are
                // accepted as ordinary.
                RecordError("Illegal Character");
                return false;
            } else {
                ordinary = true;
            }
            if (!ordinary)
                continue;

            if (node->type == XMLNode::kNone)
                node->type = XMLNode::kText;
            if (node->type == XMLNode::kStart) {
                if (pendingSpace) {
                    // The first space ends the tag name. A later one ends an attribute only if its
                    // value is complete or no '=' follows, so x = "1" stays one attribute and a
                    // bare name is stored with an empty value. quoteClosed marks x="" as complete
                    // though its value is empty.
                    if (!inAttributes) {
                        inAttributes = true;
                        afterEquals = false;
                    } else if ((afterEquals && (!attrValue.empty() || quoteClosed)) || (!afterEquals && c != '=')) {
                        addAttribute();
                        attrName.clear();
                        attrValue.clear();
                        lastAttrName.clear();
                        afterEquals = false;
                    }
                    pendingSpace = false;
                }
                if (!inAttributes) {
                    node->value += low;
                    // "<!--" starts a comment, whatever follows it; "<!"
                    // followed by anything else starts a declaration.
                    const std::string_view name = node->value;
                    // "!" and "!-" could still become a comment, so they stay undecided. "!D" or
                    // "!-x" is no prefix of "!--" and turns the tag into a declaration at once.
                    if (name == "!--")
                        node->type = XMLNode::kComment;
                    else if (name[0] == '!' && name.size() > 1 && name.size() <= 3 &&
                             std::string_view("!--").substr(0, name.size()) != name)
                        declaration = true;
                } else if (c == '=' && !inQuote) {
                    afterEquals = true;
                    quoteClosed = false;
                } else if (afterEquals) {
                    // The readers deliver at most 0xFFFF, so the character fits even a 16-bit
                    // wchar_t.
                    attrValue += wchar_t(c);
                } else {
                    attrName += wchar_t(c);
                }
            } else {
                if (pendingSpace) {
                    node->value += ' ';
                    pendingSpace = false;
                }
                node->value += low;
            }
        }

        if (!attrName.empty())
            addAttribute();
        // Decoded only when the element is complete, so characters that come out of the decoding
        // never act as markup. The section and the end tag comparison use the names as they were
        // before it.
        node->value = XMLDecodeString(node->value);
        if (node->type != XMLNode::kComment && !declaration)
            return true;
    }
}

}  // namespace Orvo
