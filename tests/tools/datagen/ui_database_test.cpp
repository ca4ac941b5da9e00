// The generated UI database names only what it holds: every image key a
// tree's object names is in the image table, and every image of the table
// has its file in the data set, each key and file once.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "game/effects/builtin_presets.hpp"
#include "tools/datagen/sample_data.hpp"

namespace {

std::string Value(const DataGen::DtmProperties& properties, const std::string& name)
{
    for (const auto& [key, value] : properties)
        if (key == name)
            return value;
    return {};
}

// The image keys the objects of the tree name (properties "_keyImg...").
void CollectImageKeys(const DataGen::DtmNode& node, const std::string& tree, std::set<std::string>& keys,
                      std::set<std::string>& users)
{
    for (const auto& [name, value] : node.properties)
        if (name.rfind("_keyImg", 0) == 0 && !value.empty()) {
            keys.insert(value);
            users.insert(tree + "/" + node.name + " " + name + "=" + value);
        }
    for (const DataGen::DtmNode& child : node.children)
        CollectImageKeys(child, tree, keys, users);
}

}  // namespace

TEST(UiDatabase, EveryImageKeyOfTheTreesAndTheGameIsInTheTableWithItsFile)
{
    DataGen::GeneratorContext ctx;
    DataGen::DtmWriter writer;
    ASSERT_TRUE(DataGen::BuildUiDatabase(ctx, writer)) << ctx.error;

    // Each key and each file once: the game finds the first entry of a key,
    // and the data set keeps the last file written to a path, so a second
    // entry would draw one image with another's cell layout.
    std::set<std::string> table, paths;
    for (const DataGen::DtmProperties& image : writer.Images()) {
        const std::string key = Value(image, "key");
        EXPECT_TRUE(table.insert(key).second) << "twice in the table: " << key;
        std::string path = Value(image, "path");
        std::replace(path.begin(), path.end(), '\\', '/');
        std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return char(tolower(c)); });
        EXPECT_TRUE(paths.insert(path).second) << "two entries read " << path;
        EXPECT_NE(ctx.files.Find(path), nullptr) << key << " " << path;
    }

    std::set<std::string> keys, users;
    for (const DataGen::DtmNode& tree : writer.Trees())
        CollectImageKeys(tree, tree.name, keys, users);
    EXPECT_GT(keys.size(), 10u);
    for (const std::string& use : users) {
        const std::string key = use.substr(use.find('=') + 1);
        EXPECT_TRUE(table.count(key)) << use;
    }
    // The keys the game asks for by name: the mouse cursor, the shop's
    // buttons and the particle images of the built-in presets.
    for (const char* key : {"cursor", "shop_green", "shop_red", "shop_gray"})
        EXPECT_TRUE(table.count(key)) << key;
    for (const char* key : kBuiltinPresetImageKeys)
        EXPECT_TRUE(table.count(key)) << key;
}
