#include "tools/datagen/content/ground_data.hpp"

#include <gtest/gtest.h>

#include <string>

#include "game/world/map_types.hpp"
#include "game/world/property_ids.hpp"

namespace {

int Brightness(uint32_t argb) { return int(argb >> 16 & 255) + int(argb >> 8 & 255) + int(argb & 255); }

// A pit reads as a hole: its inside darkens with depth and toward its
// walls, and it lies behind the hero's layer, where the ground that a
// level's writing adds later (also just before "player") covers its edges.
TEST(DataGenGround, APitIsDarkInsideAndLiesBehindThePlayersLayer)
{
    const std::vector<uint32_t> pit = DataGen::DrawPit();
    const int w = DataGen::kPitImageWidth, h = DataGen::kPitImageHeight;
    ASSERT_EQ(pit.size(), size_t(w * h));
    const auto at = [&](int x, int y) { return pit[size_t(y * w + x)]; };
    EXPECT_EQ(at(0, 0) >> 24, 255u);
    EXPECT_GT(Brightness(at(w / 2, 2)), 2 * Brightness(at(w / 2, h / 2)));
    EXPECT_LT(Brightness(at(w / 2, h - 1)), 60);
    EXPECT_LT(Brightness(at(1, 40)), Brightness(at(w / 2, 40)));

    MapWriter::Map map;
    MapWriter::AddLayer(map, "back");
    const int32_t player = MapWriter::AddLayer(map, "player");
    MapWriter::AddObject(map, MapWriter::AddProto(map, kTypeHero), player, 0, 0, 40, 60);
    DataGen::AddPitShade(map, 200, 300, 400, 1000);
    ASSERT_EQ(map.layers.size(), 3u);
    EXPECT_EQ(map.layers[1].name, "pit");
    EXPECT_EQ(map.layers[2].name, "player");
    EXPECT_EQ(map.objects[0].layer, 2);  // the hero moved on with its layer
    const MapWriter::Object& shade = map.objects.back();
    EXPECT_EQ(shade.layer, 1);
    const MapWriter::Proto& proto = map.protos[shade.proto];
    EXPECT_EQ(proto.type, kTypePlain);
    ASSERT_EQ(proto.properties.size(), 1u);
    EXPECT_EQ(std::string(proto.properties[0].value.begin(), proto.properties[0].value.end() - 1), DataGen::kPitImage);
}

}  // namespace
