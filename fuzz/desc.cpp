// Fuzzes the description parser: the input is a description file whose
// statements define values and run every parameter conversion.
#include <cstdint>
#include <cstdio>
#include <string>

#include "framework/fonts/desc_parser.hpp"
#include "fuzz/fuzz_support.hpp"

namespace {

// Writes the input to a scratch file and loads it through a parser subclass. Each statement handed
// to ExecuteStatement may first store a define, then has its arguments put through five
// conversions. Their results are dropped, since the run looks for crashes and not for values.
class FuzzParser : public Orvo::DescParser {
public:
    bool ExecuteStatement(Orvo::ListDataElement* statement) override
    {
        const auto& args = statement->mElementVector;
        if (args.size() >= 3 && ElementToText(args[0]) == "Define") {
            Orvo::ListDataElement value;
            // The raw argument is stored only if it is no list and does not convert to one. A list
            // argument whose conversion fails still stores whatever is in `value`, cloned because
            // `value` ends with this block.
            if (!ValueToList(args[2], &value) && !args[2]->mIsList)
                SetDefine(ElementToText(args[1]), args[2]->Clone());
            else
                SetDefine(ElementToText(args[1]), value.Clone());
        }
        // Element 0 is the statement's name, so the arguments start at 1.
        for (size_t i = 1; i < args.size(); ++i) {
            std::string text;
            std::vector<std::string> strings;
            std::vector<int> ints;
            std::vector<double> doubles;
            Orvo::ListDataElement list;
            ValueToString(args[i], &text);
            ValueToStrings(args[i], &strings);
            ValueToInts(args[i], &ints);
            ValueToDoubles(args[i], &doubles);
            ValueToList(args[i], &list);
        }
        return ElementToText(args[0]) != "Stop";
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = OrvoFuzz::WriteInputFile(data, size, "input.txt");
    if (path.empty())
        return 0;
    FuzzParser parser;
    parser.LoadDescriptionFile(path);
    return 0;
}
