// The kinds' table against the classes the factory makes and the converter's
// vocabulary: each property the table lists is one the kind's class reads,
// with the default the class holds when a map gives none, and each property
// the class reads is listed.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <typeinfo>

#include "game/objects/level_objects.hpp"
#include "game/objects/mine.hpp"
#include "game/world/instance.hpp"
#include "game/world/proto.hpp"
#include "game/world/transfer.hpp"
#include "tools/mapwriter/map_vocabulary.hpp"

namespace {

// The highest property id probed for ids a class reads that the table lacks.
constexpr uint16_t kHighestProbedId = 1024;

std::vector<KindProperty> AllProperties(const ObjectKindRow& row)
{
    std::vector<KindProperty> all;
    for (KindPropertyList list : {ProtoKindProperties(), InstanceKindProperties(), row.own[0], row.own[1]})
        all.insert(all.end(), list.items, list.items + list.count);
    return all;
}

// The value the object writes for the property, as a number or a text.
struct Written {
    bool owned = false;
    double number = 0;
    std::string text;
};

Written WriteOut(cInstance& object, const KindProperty& p)
{
    cTransferBuffer buffer;
    buffer.growable = 1;
    Written out;
    out.owned = object.Transfer(p.id, false, false, &buffer, p.typeCode);
    const uint8_t* d = buffer.data;
    auto bytes = [&](void* to, size_t n) {
        if (size_t(buffer.position) >= n)
            memcpy(to, d, n);
    };
    switch (p.typeCode) {
    case TYPE_I32: { int32_t v = 0; bytes(&v, 4); out.number = v; break; }
    case TYPE_U32: { uint32_t v = 0; bytes(&v, 4); out.number = v; break; }
    case TYPE_I16: { int16_t v = 0; bytes(&v, 2); out.number = v; break; }
    case TYPE_U16: { uint16_t v = 0; bytes(&v, 2); out.number = v; break; }
    case TYPE_I8: { int8_t v = 0; bytes(&v, 1); out.number = v; break; }
    case TYPE_U8: { uint8_t v = 0; bytes(&v, 1); out.number = v; break; }
    case TYPE_FLOAT: { float v = 0; bytes(&v, 4); out.number = v; break; }
    case TYPE_STRING: out.text = d != nullptr ? std::string(reinterpret_cast<const char*>(d)) : ""; break;
    default: break;
    }
    BufferRelease(&buffer);
    return out;
}

class KindsTable : public ::testing::Test {
protected:
    void SetUp() override { InstallLevelObjects(); }
    void TearDown() override { ResetObjectFactory(); }
};

TEST_F(KindsTable, EachRowsPropertiesAreTheOnesItsClassReadsWithItsDefaults)
{
    for (size_t i = 0; i < kObjectKindCount; ++i) {
        const ObjectKindRow& row = kObjectKinds[i];
        SCOPED_TRACE(row.name);
        std::unique_ptr<cInstance> object = CreateWorldObject(row.type);
        cProto proto(row.type);
        object->Setup(nullptr, &proto);
        std::set<uint16_t> listed;
        std::set<std::string> names;
        for (const KindProperty& p : AllProperties(row)) {
            EXPECT_TRUE(listed.insert(p.id).second) << "id " << p.id << " twice";
            EXPECT_TRUE(names.insert(p.name).second) << p.name << " twice";
            const Written value = WriteOut(*object, p);
            EXPECT_TRUE(value.owned) << p.name << " is not read by the class";
            if (p.typeCode == TYPE_STRING) {
                EXPECT_EQ(value.text, p.defaultText) << p.name;
            } else {
                EXPECT_EQ(value.number, p.defaultValue) << p.name;
            }
            double low = 0, high = 0;
            KindPropertyRange(p, &low, &high);
            if (p.typeCode != TYPE_STRING) {
                EXPECT_TRUE(p.defaultValue >= low && p.defaultValue <= high) << p.name;
            }
        }
        // No property the class reads is missing from its row.
        for (uint16_t id = 1; id <= kHighestProbedId; ++id) {
            if (listed.count(id) != 0)
                continue;
            cTransferBuffer buffer;
            buffer.growable = 1;
            EXPECT_FALSE(object->Transfer(id, false, false, &buffer, TYPE_U8)) << "the class reads id " << id;
            BufferRelease(&buffer);
        }
    }
}

TEST_F(KindsTable, TheFactoryAndTheConverterAreMadeFromTheRows)
{
    std::set<int16_t> types;
    for (size_t i = 0; i < kObjectKindCount; ++i) {
        const ObjectKindRow& row = kObjectKinds[i];
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(types.insert(row.type).second);
        if (row.create != nullptr) {
            std::unique_ptr<cInstance> made = CreateWorldObject(row.type);
            std::unique_ptr<cInstance> direct = row.create();
            EXPECT_EQ(typeid(*made), typeid(*direct));
        }
        const MapWriter::ObjectKind* kind = MapWriter::FindKind(row.name);
        ASSERT_NE(kind, nullptr);
        EXPECT_EQ(kind->type, row.type);
        EXPECT_EQ(MapWriter::FindKind(row.type), kind);
        const std::vector<KindProperty> all = AllProperties(row);
        ASSERT_EQ(kind->properties.size(), all.size());
        for (size_t p = 0; p < all.size(); ++p) {
            EXPECT_EQ(kind->properties[p].id, all[p].id);
            EXPECT_STREQ(kind->properties[p].name, all[p].name);
            EXPECT_EQ(kind->properties[p].typeCode, all[p].typeCode);
        }
        EXPECT_EQ(kind->placeable, row.placed.base != PLACE_NEEDS_PROTO);
        EXPECT_EQ(KindTraits(row.type), row.traits);
    }
    EXPECT_EQ(MapWriter::ObjectKinds().size(), kObjectKindCount);
}

// The game asks the traits: a kind is an enemy, is struck by bubbles or sets
// mines off by its row alone.
TEST_F(KindsTable, TheGameAsksTheTraitsOfTheRows)
{
    ObjectKindRow mole{.type = 1500, .name = "Mole", .traits = KIND_ENEMY | KIND_SETS_MINES_OFF};
    InstallObjectKinds(&mole, 1);
    std::unique_ptr<cInstance> object = CreateWorldObject(1500);
    cProto proto(1500);
    object->Setup(nullptr, &proto);
    EXPECT_TRUE(KindHas(object.get(), KIND_ENEMY));
    EXPECT_FALSE(KindHas(object.get(), KIND_HIT_BY_BUBBLES));
    EXPECT_TRUE(IsMineTarget(object.get()));
    // A warrior walks over mines; a fish sets them off.
    std::unique_ptr<cInstance> warrior = CreateWorldObject(kTypeWarrior), fish = CreateWorldObject(kTypeFishWarrior);
    cProto warriorProto(kTypeWarrior), fishProto(kTypeFishWarrior);
    warrior->Setup(nullptr, &warriorProto);
    fish->Setup(nullptr, &fishProto);
    EXPECT_FALSE(IsMineTarget(warrior.get()));
    EXPECT_TRUE(IsMineTarget(fish.get()));
    EXPECT_FALSE(IsMineTarget(nullptr));
}

}  // namespace
