// The description parser: statement reading, tokenising, defines and the
// parameter conversions.
#include "framework/fonts/desc_parser.hpp"

#include <memory>

#include "framework/base/common.hpp"
#include "framework/resources/pak_interface.hpp"

namespace Orvo {

namespace {
// Lists nest by recursion; a deeper nesting than any description needs is
// refused before it can exhaust the stack.
constexpr int kMaxListDepth = 200;
}  // namespace

// Clones each child, so that two lists never share one and each destructor deletes only its own.
ListDataElement::ListDataElement(const ListDataElement& other) : DataElement(true)
{
    for (const DataElement* child : other.mElementVector)
        mElementVector.push_back(child->Clone());
}

ListDataElement& ListDataElement::operator=(const ListDataElement& other)
{
    // Without this check, assigning a list to itself would delete the children before they could
    // be cloned.
    if (this == &other)
        return *this;
    Clear();
    for (const DataElement* child : other.mElementVector)
        mElementVector.push_back(child->Clone());
    return *this;
}

ListDataElement::~ListDataElement() { Clear(); }

// Deleting a child list runs its own Clear through the virtual destructor, so the whole subtree
// goes. The vector is emptied as well, which leaves the list ready for reuse.
void ListDataElement::Clear()
{
    for (DataElement* child : mElementVector)
        delete child;
    mElementVector.clear();
}

DescParser::~DescParser()
{
    for (auto& [name, value] : mDefineMap)
        delete value;
}

bool DescParser::ReportError(const std::string& text)
{
    mError = text;
    return false;
}

DataElement* DescParser::FindDefine(const std::string& name)
{
    // SetDefine stores names in upper case too, so defines are found whatever case the description
    // uses.
    auto it = mDefineMap.find(StringToUpper(name));
    return it == mDefineMap.end() ? nullptr : it->second;
}

void DescParser::SetDefine(const std::string& name, DataElement* value)
{
    // A new name starts with a null slot, which delete accepts. The value passed in must not be
    // the pointer already stored under the name, since that one is deleted first; hand in a clone.
    DataElement*& slot = mDefineMap[StringToUpper(name)];
    delete slot;
    slot = value;
}

// Collects characters up to a semicolon outside quotes, runs the collected text as one statement
// and begins again. The text and its first line stay in the members while the statement runs, so
// that an error report can quote them. A file that cannot be opened gives false with an empty
// error text.
bool DescParser::LoadDescriptionFile(const std::string& path)
{
    mError.clear();
    mCurrentLine = 0;
    PakFileHandle* file = PakFileOpen(path, "r");
    if (file == nullptr)
        return false;

    bool ok = true;
    bool atEnd = false;
    int lineCounter = 0;
    while (ok && !atEnd) {
        mCurrentStatement.clear();
        // This state starts afresh for each statement. Because atLineStart is true again after a
        // semicolon, a "#" that follows on the same line, as in "Cmd 1; # note", still opens a
        // comment.
        bool atLineStart = true, inComment = false, inSingle = false, inDouble = false, backslash = false;
        auto add = [&](char c) {
            // lineCounter counts the newlines already read, so the line in hand is one more. Only
            // the statement's first character sets it.
            if (mCurrentStatement.empty())
                mCurrentLine = lineCounter + 1;
            mCurrentStatement += c;
        };
        for (;;) {
            int ch = PakFileGetC(file);
            if (ch < 0) {
                atEnd = true;
                break;
            }
            char c = char(ch);
            // Dropping carriage returns makes both kinds of line ending read alike.
            if (c == '\r')
                continue;
            if (c == '\n')
                ++lineCounter;
            if (atLineStart) {
                // Indentation and blank lines are skipped in the middle of a statement as well,
                // not only before it.
                if (c == ' ' || c == '\t' || c == '\n')
                    continue;
                atLineStart = false;
                if (c == '#') {
                    inComment = true;
                    continue;
                }
            }
            if (c == '\n') {
                atLineStart = true;
                if (inComment) {
                    inComment = false;
                    continue;
                }
                if (backslash) {
                    add('\\');
                    backslash = false;
                }
                // The newline stays in the text because SplitIntoList needs it as a separator
                // between words on neighbouring lines.
                add(c);
                continue;
            }
            if (inComment)
                continue;
            bool inQuotes = inSingle || inDouble;
            // Inside quotes a backslash is held back until the next character is known, only to
            // tell an escaped quote from a closing one. It is then put into the text unchanged,
            // and SplitIntoList resolves it: the text 'it\'s' passes through here as it is and
            // loses its backslash there.
            if (c == '\\' && inQuotes) {
                if (backslash) {
                    add('\\');
                    add('\\');
                    backslash = false;
                } else {
                    backslash = true;
                }
                continue;
            }
            // A quote of the other kind inside a quoted text is an ordinary character and does not
            // get here.
            if ((c == '\'' && !inDouble) || (c == '"' && !inSingle)) {
                if (backslash) {
                    add('\\');
                    backslash = false;
                } else if (c == '\'') {
                    inSingle = !inSingle;
                } else {
                    inDouble = !inDouble;
                }
                add(c);
                continue;
            }
            if (c == ';' && !inQuotes)
                break;
            if (backslash) {
                add('\\');
                backslash = false;
            }
            add(c);
        }
        // Text after the last semicolon is run as a statement too, so the final one may omit it.
        if (!mCurrentStatement.empty())
            ok = ParseStatementText(mCurrentStatement);
    }
    // With no statement in hand, errors reported after the load carry no line or text.
    mCurrentStatement.clear();
    mCurrentLine = 0;
    PakFileClose(file);
    return ok;
}

// Each call fills one list. On an opening bracket it calls itself with the same position, and the
// inner call returns just after the matching closing bracket, where the outer one reads on: "A (1,
// 2) B" gives the word A, a list of two words and the word B.
bool DescParser::SplitIntoList(const std::string& text, ListDataElement* list, bool nested, int* position)
{
    int localPosition = 0;
    int& pos = position != nullptr ? *position : localPosition;
    bool inSingle = false, inDouble = false, literalNext = false;
    SingleDataElement* word = nullptr;
    auto addToWord = [&](char c) {
        if (word == nullptr) {
            // The new word goes into the list at once, so the list owns it even when the statement
            // fails later.
            word = new SingleDataElement();
            list->mElementVector.push_back(word);
        }
        word->mString += c;
    };

    while (pos >= 0 && size_t(pos) < text.size()) {
        char c = text[size_t(pos++)];
        // An escaped character is taken as it is: it neither opens nor closes quotes, separates
        // words nor starts a list.
        if (literalNext) {
            addToWord(c);
            literalNext = false;
        } else if (c == '\\') {
            literalNext = true;
        } else if (c == '\'' || c == '"') {
            if (c == '\'' && !inDouble)
                inSingle = !inSingle;
            else if (c == '"' && !inSingle)
                inDouble = !inDouble;
            // The quotes stay part of the word, because IsLiteral, ExpandDefines and StripQuotes
            // tell text from define names by them.
            addToWord(c);
        } else if (inSingle || inDouble) {
            addToWord(c);
        } else if (c == ')') {
            if (nested)
                return true;
            return ReportError("Unexpected List End");
        } else if (c == '(') {
            // A bracket directly after a word, as in "A(1)", is refused; a separator has to come
            // between them.
            if (word != nullptr)
                return ReportError("Unexpected List Start");
            if (mListDepth >= kMaxListDepth)
                return ReportError("Lists Nested Too Deeply");
            auto* child = new ListDataElement();
            list->mElementVector.push_back(child);
            ++mListDepth;
            bool ok = SplitIntoList(text, child, true, &pos);
            // The depth is taken back before the result is looked at, so a failed statement leaves
            // the count right for the next one.
            --mListDepth;
            if (!ok)
                return false;
        } else if (c == ' ' || c == '\t' || c == '\n' || c == ',') {
            // A separator only ends the current word, so several in a row, as in "1, , 2", create
            // no empty words.
            word = nullptr;
        } else {
            addToWord(c);
        }
    }
    if (inSingle)
        return ReportError("Unterminated Single Quotes");
    if (inDouble)
        return ReportError("Unterminated Double Quotes");
    if (nested)
        return ReportError("Unterminated List");
    return true;
}

bool DescParser::ParseStatementText(const std::string& text)
{
    // The tree lives only for this call. A handler that keeps a value must clone it.
    ListDataElement statement;
    if (!SplitIntoList(text, &statement, false, nullptr))
        return false;
    if (statement.mElementVector.empty())
        return true;
    if (statement.mElementVector[0]->mIsList)
        return ReportError("Missing Command");
    return ExecuteStatement(&statement);
}

// Decides by the first character alone: digits, signs and quotes mark a literal, and another word
// can name a define.
bool DescParser::IsLiteral(const std::string& word)
{
    if (word.empty())
        return false;
    char c = word[0];
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '\'' || c == '"';
}

std::string DescParser::StripQuotes(const std::string& word)
{
    if (word.empty() || (word[0] != '\'' && word[0] != '"'))
        return word;
    char q = word[0];
    std::string out;
    // Drops the enclosing quotes and turns a doubled quote inside the text into one: 'a''b'
    // becomes a'b.
    for (size_t i = 0; i < word.size(); ++i) {
        if (word[i] != q)
            out += word[i];
        else if (i > 0 && word[i - 1] == q)
            out += q;
    }
    return out;
}

// Builds a copy of the source in which bare words are replaced by their defines. With SIZE defined
// as 5, the list (SIZE, 'B', 3) becomes (5, B, 3). On failure dest keeps what was added so far and
// still owns it.
bool DescParser::ExpandDefines(const ListDataElement& source, ListDataElement* dest)
{
    for (const DataElement* child : source.mElementVector) {
        if (child->mIsList) {
            auto* list = new ListDataElement();
            dest->mElementVector.push_back(list);
            if (!ExpandDefines(*static_cast<const ListDataElement*>(child), list))
                return false;
            continue;
        }
        const std::string& word = static_cast<const SingleDataElement*>(child)->mString;
        if (word.empty())
            continue;
        if (word[0] == '\'' || word[0] == '"') {
            dest->mElementVector.push_back(new SingleDataElement(StripQuotes(word)));
        } else if (IsLiteral(word)) {
            dest->mElementVector.push_back(new SingleDataElement(word));
        } else {
            DataElement* value = FindDefine(word);
            if (value == nullptr)
                return ReportError("Unable to Dereference \"" + word + "\"");
            // The define's value goes in as stored; words inside it are not looked up again.
            dest->mElementVector.push_back(value->Clone());
        }
    }
    return true;
}

// A list written in place is expanded, while a single word must name a define that holds a list,
// which is then copied.
bool DescParser::ValueToList(DataElement* source, ListDataElement* dest)
{
    if (source->mIsList)
        return ExpandDefines(*static_cast<ListDataElement*>(source), dest);
    DataElement* value = FindDefine(static_cast<SingleDataElement*>(source)->mString);
    if (value == nullptr || !value->mIsList)
        return false;
    *dest = *static_cast<ListDataElement*>(value);
    return true;
}

bool DescParser::ValueToString(DataElement* source, std::string* out)
{
    out->clear();
    if (source->mIsList)
        return false;
    const std::string& word = static_cast<SingleDataElement*>(source)->mString;
    // A word without a define is not an error here but stands for itself, so a file name needs no
    // quotes unless it contains separators or other special characters.
    if (DataElement* value = FindDefine(word)) {
        if (value->mIsList)
            return false;
        *out = StripQuotes(static_cast<SingleDataElement*>(value)->mString);
        return true;
    }
    *out = StripQuotes(word);
    return true;
}

bool DescParser::ValueToStrings(DataElement* source, std::vector<std::string>* out)
{
    out->clear();
    ListDataElement expanded;
    // Points either to the expanded local list or to the define's own list, which is only read
    // here and stays with the define table.
    const ListDataElement* list = nullptr;
    if (source->mIsList) {
        if (!ExpandDefines(*static_cast<ListDataElement*>(source), &expanded))
            return false;
        list = &expanded;
    } else {
        const std::string& word = static_cast<SingleDataElement*>(source)->mString;
        DataElement* value = FindDefine(word);
        if (value == nullptr)
            return ReportError("Unable to Dereference \"" + word + "\"");
        if (!value->mIsList)
            return false;
        list = static_cast<ListDataElement*>(value);
    }
    for (const DataElement* child : list->mElementVector) {
        // Only flat lists can become strings; one nested list rejects the whole value.
        if (child->mIsList) {
            out->clear();
            return false;
        }
        out->push_back(static_cast<const SingleDataElement*>(child)->mString);
    }
    return true;
}

// Converts by way of ValueToStrings, so lists and list defines both work. On failure out can hold
// the numbers read so far; use it only after true.
bool DescParser::ValueToInts(DataElement* source, std::vector<int>* out)
{
    out->clear();
    std::vector<std::string> strings;
    if (!ValueToStrings(source, &strings))
        return false;
    for (const std::string& text : strings) {
        int value = 0;
        if (!StringToInt(text, value))
            return false;
        out->push_back(value);
    }
    return true;
}

bool DescParser::ValueToDoubles(DataElement* source, std::vector<double>* out)
{
    out->clear();
    std::vector<std::string> strings;
    if (!ValueToStrings(source, &strings))
        return false;
    for (const std::string& text : strings) {
        double value = 0.0;
        if (!StringToDouble(text, value))
            return false;
        out->push_back(value);
    }
    return true;
}

// Writes nested lists by recursion, for instance "(1, (2, 3))"; quotes appear only where the words
// still carry them.
std::string DescParser::ElementToText(const DataElement* element)
{
    if (!element->mIsList)
        return static_cast<const SingleDataElement*>(element)->mString;
    std::string out = "(";
    const auto& children = static_cast<const ListDataElement*>(element)->mElementVector;
    for (size_t i = 0; i < children.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += ElementToText(children[i]);
    }
    return out + ")";
}

}  // namespace Orvo
