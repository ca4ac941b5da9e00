// Shared steps of the generator's tests: writing what a generator step added
// to a UI database into a file and opening it as the game does, and listing
// the sections of generated INI text as the game's reader sees them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "game/ui/dtm_database.hpp"
#include "game/ui/object.hpp"
#include "game/world/ini_reader.hpp"
#include "tests/support/temp_dir.hpp"
#include "tools/datagen/formats/dtm_writer.hpp"

namespace DataGenTest {

// Writes the database to "ui.dtm" in the folder and opens it.
inline ::testing::AssertionResult OpenWrittenDatabase(DataGen::DtmWriter& writer, const TestSupport::TempDir& dir)
{
    DataGen::Bytes bytes;
    std::string error;
    if (!writer.Write(bytes, &error))
        return ::testing::AssertionFailure() << "writing the database: " << error;
    dir.Write("ui.dtm", std::string(bytes.begin(), bytes.end()));
    if (!OpenResourceDatabase(dir.File("ui.dtm")))
        return ::testing::AssertionFailure() << "opening the database: " << GetResourceDatabaseError();
    return ::testing::AssertionSuccess();
}

// The section names of INI text, in file order.
inline std::vector<std::string> IniSections(const std::string& text)
{
    TestSupport::TempDir dir;
    dir.Write("a.ini", text);
    std::vector<char> raw;
    IniListSections(dir.File("a.ini"), raw);
    IniReleaseCache();
    std::vector<std::string> names;
    for (size_t at = 0; at < raw.size() && raw[at] != '\0'; at += names.back().size() + 1)
        names.emplace_back(&raw[at]);
    return names;
}

// An object a tree must hold, by name and exact class.
struct ExpectedObject {
    const char* name;
    const std::type_info* type;
};

// Loads the tree from the open database and checks its objects (and, when
// given, the class of its root).
inline void ExpectTreeObjects(const char* tree, const std::vector<ExpectedObject>& expects,
                              const std::type_info* root = nullptr)
{
    ObjectList objects;
    ASSERT_TRUE(LoadObjectTree(tree, objects)) << tree;
    if (root != nullptr) {
        EXPECT_EQ(typeid(*objects[0]), *root) << tree;
    }
    for (const ExpectedObject& e : expects) {
        const sObject* object = FindObjectByName(e.name, objects);
        EXPECT_NE(object, nullptr) << tree << " " << e.name;
        if (object != nullptr) {
            EXPECT_EQ(typeid(*object), *e.type) << tree << " " << e.name;
        }
    }
    DestroyObjectList(objects);
}

}  // namespace DataGenTest
