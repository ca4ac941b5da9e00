// The UI database "data\resources.dtm": named object trees, the image table
// and the text table, written in the layout the game reads (header,
// directory, trees, image table, text table).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/datagen/formats/data_set.hpp"

namespace DataGen {

using DtmProperties = std::vector<std::pair<std::string, std::string>>;

// One object record and its children.
struct DtmNode {
    std::string name;  // at most 23 characters
    uint32_t kind = 0;
    uint32_t subtype = 0;
    DtmProperties properties;
    std::vector<DtmNode> children;
};

class DtmWriter {
public:
    // A tree, listed in the directory under its root's name.
    void AddTree(DtmNode root) { mTrees.push_back(std::move(root)); }
    // An image table entry as its properties ("key", "path", "preload",
    // "column", "row"); every entry of the table must have as many.
    void AddImage(DtmProperties entry) { mImages.push_back(std::move(entry)); }
    // A text table entry.
    void AddText(const std::string& key, const std::string& text) { mTexts.push_back({{"key", key}, {"text", text}}); }

    // The whole file. False with a message when something does not fit the
    // format: a name of more than 23 characters, a text or count beyond 16
    // bits, table entries of different property counts, or no tree.
    bool Write(Bytes& out, std::string* error) const;

    const std::vector<DtmNode>& Trees() const { return mTrees; }
    const std::vector<DtmProperties>& Images() const { return mImages; }

private:
    std::vector<DtmNode> mTrees;
    std::vector<DtmProperties> mImages;
    std::vector<DtmProperties> mTexts;
};

}  // namespace DataGen
