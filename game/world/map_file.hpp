// The level map "MAP_V3.0": the reader that fills a world with the level
// settings, the proto table, the objects with their plain sprites and the
// layers with their members, links the objects into their folders,
// initialises them and reports its progress to the loading screen.
#pragma once

#include <cstdint>
#include <string>

class cWorld;
struct cTransferBuffer;

// The last percent passed on to the loading screen.
extern int32_t gLastLoadPercent;

// Receives the map reader's progress in percent; the level loading screen
// installs one while it exists (null: nobody listens).
using LoadProgressHandler = void (*)(int32_t percent);
void SetLoadProgressHandler(LoadProgressHandler handler);
// Passes a percent on when it differs from gLastLoadPercent, and stores it.
void ReportLoadProgress(int32_t percent);

constexpr char kMapMagic[8] = {'M', 'A', 'P', '_', 'V', '3', '.', '0'};
constexpr int kMapHeaderSize = 9;        // magic and version
constexpr int kMapSettingsVersion = 3;   // versions above this carry the settings block
constexpr int kProtoRecordHeader = 6;    // size and type id
constexpr int kObjectRecordHeader = 36;  // size, proto index and the object header

// Reads a map file into the world (emptied first), then the terrain segments
// of its ".wrf" file and the world's lists. False, with the world left
// without objects and the first error in *error, when the map is missing,
// too short, of another format, truncated or corrupt, or when its segment
// file cannot be read.
bool LoadMap(cWorld* world, const std::string& path, std::string* error = nullptr);
// Reads a whole map file image (header, settings and body) into a world
// that was just reset. False, with the world reset again and without the
// map's data, when the image is not a complete map. Every part of a damaged
// map that the reader leaves out writes one debug line naming the file.
bool ReadMapImage(cWorld* world, const uint8_t* data, int32_t size, std::string* error = nullptr,
                  const std::string& name = "map");
// Reads the map body from the buffer's position. Records that name a proto
// outside the table, or plain sprites beyond the announced count, become
// empty placeholders that keep the numbering; a record that runs past the
// end or is shorter than its header stops the read with false.
bool ReadMapObjects(cWorld* world, cTransferBuffer* buffer, std::string* error = nullptr,
                    const std::string& name = "map");
// Puts every object whose parent number names a folder into that folder. A
// number of 0 or past the object count, a parent that is not a folder, and a
// link that would make an object its own ancestor are ignored (each but 0
// with a debug line naming the map).
void LinkParents(cWorld* world, const std::string& name = "map");
