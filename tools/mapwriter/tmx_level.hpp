// Levels kept as editor maps (".tmx", XML): the map description the map
// writer encodes, written as such a map and read back from one.
//
// The editor's map holds, as map properties, the level's size in pixels
// ("map_width", "map_height"), its file version ("format_version"), its
// settings and raw header as hex ("settings", "header") and the look its
// ground is drawn with ("look": a stage number, -1 for the meadow), and
// where a level with water has its surface ("water_line", a y; without it
// the map's middle, where the level's own y is 0). Its
// object layers are, in order:
//  - "protos" (hidden): one object per proto, its type the kind's name and
//    its properties the proto's records;
//  - one per level layer, of the level layer's name and parallax, holding
//    the objects of that layer: the kind's name as the object's type, its
//    place and size as the object's, its proto as the object property
//    "proto", its own records as properties by name;
//  - "terrain": polylines, each of whose edges is a collision segment with
//    the polyline's properties "tag" and "flags".
// Editor coordinates start at the map's top left corner; the level's are
// centred on the map.
//
// Objects, protos and segments are numbered in the order of the editor's
// object ids. A record whose type code is not the vocabulary's carries it
// in its name ("kind:u16"); a list of ids in "order" gives the records'
// order where it is not the usual one (place and size, then by id).
#pragma once

#include <string>
#include <vector>

#include "tools/mapwriter/decorations.hpp"
#include "tools/mapwriter/map_writer.hpp"

namespace MapWriter {

// The look of the meadow, for levels drawn without a stage's look.
constexpr int kMeadowLook = -1;

struct TmxLevel {
    Map map;
    int look = kMeadowLook;
    // The tile set file (beside the map) the map offers, written as the
    // map's first tile set; none when empty. A tile object without a proto
    // is a sprite of its kind (plain by default) showing its tile's image.
    std::string tileSet;
    // Kept for the map checker (blind_drops.hpp): the editor's y of the
    // level's y 0 (the map's middle or its water line), and the map
    // property "blind_drops".
    double middleY = 0;
    std::string blindDrops;
    // The pieces of the map's layer "decor" (decorations.hpp), for the
    // data generator to draw.
    std::vector<Decoration> decorations;
};

// One image of the art, by the path the game reads it by, and its size.
struct ArtImage {
    std::string path;
    int width = 0, height = 0;
};
// An image-collection tile set of the images, each found at the prefix
// followed by its path (the generated data's folder seen from the tile
// set's).
std::string ArtTileSetXml(const std::vector<ArtImage>& images, const std::string& prefix);

// The level as an editor map. False with the error text when the map holds
// what the editor's map cannot carry (a record of an id the vocabulary
// lacks, an object in no layer, a layer with records of its own).
bool WriteTmx(const TmxLevel& level, std::string* text, std::string* error);

// Reads the editor's map at the path. False with the error text (the map's
// name, and the object's id and place where one is at fault) when the map
// is not one: an unknown kind or property, a tile outside its tile set, an
// object outside the map, a value that is not a number.
bool ReadTmx(const std::string& path, TmxLevel* level, std::string* error);

// Whether the level read can be played to its end: one hero to start it
// and a gate (an Entrance) to finish it. False with the error text (the
// map's name and what it lacks) when not.
bool CheckPlayableLevel(const TmxLevel& level, const std::string& path, std::string* error);

}  // namespace MapWriter
