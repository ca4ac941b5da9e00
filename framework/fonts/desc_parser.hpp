// Description files: plain text made of statements, each a command word and
// its parameters. Every statement is cut into a tree of values (words and
// parenthesised lists) and handed to the derived class; the parser keeps a
// table of defines and converts parameters for the command handlers.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace Orvo {

class DataElement {
public:
    explicit DataElement(bool isList) : mIsList(isList) {}
    virtual ~DataElement() = default;
    // A new, independent deep copy owned by the caller.
    virtual DataElement* Clone() const = 0;

    bool mIsList;
};

class SingleDataElement : public DataElement {
public:
    SingleDataElement() : DataElement(false) {}
    explicit SingleDataElement(const std::string& text) : DataElement(false), mString(text) {}
    SingleDataElement(const SingleDataElement& other) : DataElement(false), mString(other.mString) {}
    SingleDataElement& operator=(const SingleDataElement& other) = default;
    DataElement* Clone() const override { return new SingleDataElement(*this); }

    std::string mString;
};

class ListDataElement : public DataElement {
public:
    ListDataElement() : DataElement(true) {}
    ListDataElement(const ListDataElement& other);
    ListDataElement& operator=(const ListDataElement& other);
    ~ListDataElement() override;
    DataElement* Clone() const override { return new ListDataElement(*this); }

    // Deletes every child.
    void Clear();

    std::vector<DataElement*> mElementVector;  // owned, in source order
};

class DescParser {
public:
    DescParser() = default;
    virtual ~DescParser();
    DescParser(const DescParser&) = delete;
    DescParser& operator=(const DescParser&) = delete;

    // Reads and runs a whole file (through the pak file calls). True when the
    // file opened and every statement succeeded; the load stops at the first
    // statement that fails.
    bool LoadDescriptionFile(const std::string& path);

    // Records the text as the last error; always false, so that handlers
    // report and fail in one step.
    virtual bool ReportError(const std::string& text);
    // The value defined under the (upper-cased) name, borrowed; null when
    // there is none.
    virtual DataElement* FindDefine(const std::string& name);
    // Runs one statement whose first child is the command word.
    virtual bool ExecuteStatement(ListDataElement* statement) = 0;

    // Tokenises a statement and hands it to ExecuteStatement.
    bool ParseStatementText(const std::string& text);
    // Cuts text from *position on (a local index from 0 when position is
    // null) into words and nested lists appended to list.
    bool SplitIntoList(const std::string& text, ListDataElement* list, bool nested, int* position);

    // Parameter conversions for the command handlers.
    static bool IsLiteral(const std::string& word);
    static std::string StripQuotes(const std::string& word);
    bool ExpandDefines(const ListDataElement& source, ListDataElement* dest);
    bool ValueToList(DataElement* source, ListDataElement* dest);
    bool ValueToString(DataElement* source, std::string* out);
    bool ValueToStrings(DataElement* source, std::vector<std::string>* out);
    bool ValueToInts(DataElement* source, std::vector<int>* out);
    bool ValueToDoubles(DataElement* source, std::vector<double>* out);
    static std::string ElementToText(const DataElement* element);

    const std::string& GetLastError() const { return mError; }
    // The line on which the statement in hand began (0 outside a load), and
    // its text.
    int GetCurrentLine() const { return mCurrentLine; }
    const std::string& GetCurrentStatement() const { return mCurrentStatement; }

protected:
    // Defines value (taking ownership) under the upper-cased name; a former
    // value of that name is deleted.
    void SetDefine(const std::string& name, DataElement* value);

    std::string mError;
    int mCurrentLine = 0;
    std::string mCurrentStatement;
    std::map<std::string, DataElement*> mDefineMap;

private:
    int mListDepth = 0;  // nested lists open in SplitIntoList
};

}  // namespace Orvo
