// The map reader: header, settings, protos, objects, layers, parent links,
// initialisation and progress.
#include "game/world/map_file.hpp"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "framework/base/debug_printf.hpp"
#include "game/world/collision_grid.hpp"
#include "game/world/folder.hpp"
#include "game/world/ini_reader.hpp"
#include "game/world/instance.hpp"
#include "game/world/layer.hpp"
#include "game/world/object_factory.hpp"
#include "game/world/transfer.hpp"
#include "game/world/world.hpp"

// Turns a map file image into a filled world. LoadMap empties the world and fetches the bytes,
// ReadMapImage checks magic, version and settings, and ReadMapObjects walks the body. The tables
// come in a fixed order, protos, objects, layers, because objects pick protos by index and layers
// name objects by number; parent links and the objects' Init follow. Each record starts with its
// own size, so BeginRecord fixes its end and unusable content costs only that record, while a bad
// size ends the read and empties the world again.
int32_t gLastLoadPercent = 0;

namespace {

LoadProgressHandler gProgressHandler = nullptr;

// Extra room in the object list for objects spawned while the level runs.
constexpr uint32_t kSpawnHeadroom = 1000;
// The proto type of the empty objects standing in for unusable records.
constexpr int16_t kTypePlaceholder = 0;

// Keeps the first error: text already in the string stays, so a caller's string has to start empty
// to receive anything. The constant false lets callers fail and return in one statement.
bool Fail(std::string* error, const std::string& text)
{
    if (error != nullptr && error->empty())
        *error = text;
    return false;
}

// One record (or record part) of the body: where it starts and ends.
struct Record {
    int32_t start = 0;
    // One past the last byte, counted like start from the beginning of the buffer.
    int32_t end = 0;
};

// Reads the size field at the position and checks that the record holds at
// least its header and ends inside the file.
bool BeginRecord(cTransferBuffer* buffer, int32_t minimum, const char* what, Record& record, std::string* error)
{
    // Taken before the size field is read, since the size counts its own four bytes: a record at
    // 100 with size 36 ends at 136.
    record.start = buffer->position;
    int32_t size = 0;
    TransferI32(true, false, buffer, size);
    if (buffer->failed)
        return Fail(error, std::string("map truncated in a ") + what + " record");
    // The minimum is positive, so this also refuses zero and negative sizes, and every accepted
    // record moves the position forward.
    if (size < minimum)
        return Fail(error, std::string("map corrupt: a ") + what + " record is shorter than its header");
    // Added in 64 bits because start 100 with size 2147483647 would overflow an int32_t. A record
    // ending exactly at the capacity is accepted.
    if (int64_t(record.start) + size > buffer->capacity)
        return Fail(error, std::string("map truncated: a ") + what + " record runs past the end of the file");
    record.end = record.start + size;
    return true;
}

// Reads the property records up to the record end and moves there. A block
// that stops early (a property of a type code without a size, or one cut
// short) leaves the rest of it out, which the debug output names.
void ReadRecordProperties(const Record& record, cTransferBuffer* buffer, cTransfer* object, const std::string& name,
                          const char* what, uint32_t number)
{
    PropertyBlockStop stop;
    if (!ReadPropertyBlock(record.end, buffer, object, &stop))
        OutputDebugPrintf("%s: the properties of %s %u stop at property %u (type code %u), byte %d of the record's "
                          "%d; the rest is left out\n",
                          name.c_str(), what, number, stop.id, stop.typeCode, stop.position - record.start,
                          record.end - record.start);
    // BeginRecord tests this flag without clearing it first, so one left set here would condemn
    // the next record as truncated.
    buffer->failed = 0;
    // Wherever the block stopped, the next record begins here; this keeps the reader in step after
    // a damaged property.
    buffer->position = record.end;
}

// Reads a fixed part of a record (header fields) with reads bounded by the
// record's end; false when the part does not fit.
template <typename Read>
bool ReadInside(const Record& record, cTransferBuffer* buffer, Read&& read)
{
    // Kept to be put back afterwards, because the next record's size field lies beyond this
    // record's end.
    const int32_t outer = buffer->readEnd;
    buffer->readEnd = record.end;
    // Cleared first so that the result speaks only of the reads made in the callback.
    buffer->failed = 0;
    read();
    const bool ok = !buffer->failed;
    buffer->readEnd = outer;
    buffer->failed = 0;
    return ok;
}

// Turns the buffer's failure flag into the return value and clears it. The count is 16 bits wide,
// so a table has at most 65535 entries.
bool ReadCount(cTransferBuffer* buffer, uint16_t& count)
{
    TransferU16(true, false, buffer, count);
    const bool ok = !buffer->failed;
    buffer->failed = 0;
    return ok;
}

bool ReadProtos(cWorld* world, cTransferBuffer* buffer, std::string* error, const std::string& name)
{
    uint16_t count = 0;
    if (!ReadCount(buffer, count))
        return Fail(error, "map truncated before the proto table");
    cProto* protos = world->MakeProtos(count);
    for (uint32_t i = 0; i < count; ++i) {
        Record record;
        if (!BeginRecord(buffer, kProtoRecordHeader, "proto", record, error))
            return false;
        cProto& proto = protos[i];
        // The result can be ignored: BeginRecord has assured six bytes, four of size and two of
        // type.
        ReadInside(record, buffer, [&] { TransferI16(true, false, buffer, proto.type); });
        ReadRecordProperties(record, buffer, &proto, name, "proto", i);
        proto.AfterLoad(world);
        // Protos take the range from 10 to 39 percent; with four protos the steps are 10, 17, 25
        // and 32. A count of 0 never reaches the division.
        ReportLoadProgress(int32_t(i * 30 / count + 10));
    }
    return true;
}

// The object a record makes: the next plain sprite for a plain proto, a
// factory object for any other, or an empty placeholder that keeps the
// numbering when the record cannot be used.
cInstance* MakeObject(cWorld* world, uint16_t protoIndex, uint32_t& nextPlain, uint32_t number, bool& placeholder,
                      const std::string& name)
{
    placeholder = false;
    if (protoIndex >= world->GetProtoCount()) {
        OutputDebugPrintf("%s: object %u names proto %u of %u; left empty\n", name.c_str(), number, protoIndex,
                          world->GetProtoCount());
    } else {
        cProto* proto = &world->GetProtos()[protoIndex];
        // The object's class depends on the proto's type alone; plain sprites skip the factory and
        // come from the world's ready-made array.
        if (proto->type != kTypePlain) {
            std::unique_ptr<cInstance> object = CreateWorldObject(proto->type);
            object->Setup(world, proto);
            return object.release();  // the world takes it
        }
        // nextPlain is the caller's running index into that array. With two announced, the third
        // plain record finds it at 2 and becomes a placeholder.
        if (nextPlain < world->GetPlainCount()) {
            cInstance* object = &world->GetPlainObjects()[nextPlain++];
            object->Setup(world, proto);
            return object;
        }
        OutputDebugPrintf("%s: object %u is a plain sprite beyond the %u announced; left empty\n", name.c_str(),
                          number, world->GetPlainCount());
    }
    placeholder = true;
    cProto empty(kTypePlaceholder);
    empty.flags = PROTO_NO_IMAGE;
    auto object = std::make_unique<cDynamic>();
    object->Setup(world, &empty);
    return object.release();  // the world takes it
}

bool ReadObjects(cWorld* world, cTransferBuffer* buffer, std::string* error, const std::string& name)
{
    // p counts the plain sprites and n the other objects; their records share one table.
    uint16_t n = 0, p = 0;
    if (!ReadCount(buffer, n) || !ReadCount(buffer, p))
        return Fail(error, "map truncated before the object table");
    // Widened before adding, since two 16-bit counts can reach 131070.
    const uint32_t total = uint32_t(n) + p;
    world->ReserveObjects(total + kSpawnHeadroom);
    // Must come before the loop, because MakeObject hands out elements of this array.
    world->MakePlainObjects(p);
    uint32_t nextPlain = 0;
    for (uint32_t i = 0; i < total; ++i) {
        Record record;
        if (!BeginRecord(buffer, kObjectRecordHeader, "object", record, error))
            return false;
        uint16_t protoIndex = 0;
        ReadInside(record, buffer, [&] { TransferU16(true, false, buffer, protoIndex); });
        bool placeholder = false;
        // Numbers are one-based like the parent numbers in the records, where 0 means no parent.
        cInstance* object = MakeObject(world, protoIndex, nextPlain, i + 1, placeholder, name);
        // Placeholders are added too: LinkParents finds number k at list entry k - 1, so a skipped
        // entry would shift every later parent.
        world->AddObject(object);
        if (placeholder) {
            // A placeholder takes nothing else from its record and gets no AfterLoad here, though
            // it is still initialised with the other objects.
            buffer->position = record.end;
            continue;
        }
        ReadInside(record, buffer, [&] { object->ReadHeader(buffer); });
        ReadRecordProperties(record, buffer, object, name, "object", i + 1);
        object->AfterLoad();
        // Objects take the range from 40 to 69 percent.
        ReportLoadProgress(int32_t(i * 30 / total + 40));
    }
    if (nextPlain < p)
        OutputDebugPrintf("%s: %u plain sprites announced, %u found; the other %u are left out\n", name.c_str(), p,
                          nextPlain, p - nextPlain);
    return true;
}

// A layer consists of two consecutive records, its proto and then its object part with the member
// list. Objects must already be in the world, as the members are given by number.
bool ReadLayers(cWorld* world, cTransferBuffer* buffer, std::string* error, const std::string& name)
{
    uint16_t count = 0;
    if (!ReadCount(buffer, count))
        return Fail(error, "map truncated before the layer table");
    world->ReserveLayers(count);
    for (uint32_t i = 0; i < count; ++i) {
        Record protoPart;
        if (!BeginRecord(buffer, kProtoRecordHeader, "layer", protoPart, error))
            return false;
        cProto proto(kTypePlain);
        ReadInside(protoPart, buffer, [&] { TransferI16(true, false, buffer, proto.type); });
        ReadRecordProperties(protoPart, buffer, &proto, name, "layer proto", i);

        auto* layer = new cLayer();
        layer->Setup(world, &proto);
        // Handed over before the second record is opened, so the early return below does not lose
        // the layer.
        world->AddLayer(layer);
        Record objectPart;
        if (!BeginRecord(buffer, kObjectRecordHeader, "layer", objectPart, error))
            return false;
        const bool whole = ReadInside(objectPart, buffer, [&] {
            // The object part carries a proto index as object records do. It is read only to step
            // over it, so that ReadHeader starts at the right byte.
            uint16_t unused = 0;
            TransferU16(true, false, buffer, unused);
            layer->ReadHeader(buffer);
        });
        if (!whole)
            OutputDebugPrintf("%s: the member list of layer %u is cut short; the members after the cut are left out\n",
                              name.c_str(), i);
        if (layer->GetUnknownMembers() != 0)
            OutputDebugPrintf("%s: layer %u lists %u member numbers that name no object; left out\n", name.c_str(), i,
                              layer->GetUnknownMembers());
        ReadRecordProperties(objectPart, buffer, layer, name, "layer", i);
        layer->AfterLoad();
        layer->SetIndex(uint8_t(i));
        // Layers are initialised at once, before parents are linked and before the object loop in
        // ReadMapObjects.
        layer->Init();
    }
    return true;
}

// Whether object is the folder or one of its ancestors.
bool IsAncestorOrSelf(const cInstance* object, const cFolder* folder)
{
    // The walk ends because LinkParents refuses each link that would close a circle.
    for (const cInstance* at = folder; at != nullptr; at = at->GetParent())
        if (at == object)
            return true;
    return false;
}

// The map's own data back to a world's defaults.
void ClearLevelData(cWorld* world)
{
    const uint8_t noHeader[kRawHeaderSize] = {};
    world->SetRawHeader(noHeader);
    world->SetLevelSize(0, 0);
    uint8_t defaults[kLevelSettingsSize] = {};
    // The flags byte starts at 1; the rest of the settings block is zero.
    defaults[SETTING_FLAGS] = 1;
    world->SetSettings(defaults);
}

}  // namespace

// Replaces the previous handler and does not report the current percent to the new one.
void SetLoadProgressHandler(LoadProgressHandler handler) { gProgressHandler = handler; }

void ReportLoadProgress(int32_t percent)
{
    // Many objects share a percent: with 3000 objects, 100 in a row give the same value and cause
    // a single call.
    if (percent == gLastLoadPercent)
        return;
    // Stored even when nobody listens, so a handler installed later hears only of the next change.
    gLastLoadPercent = percent;
    if (gProgressHandler != nullptr)
        gProgressHandler(percent);
}

void LinkParents(cWorld* world, const std::string& name)
{
    const uint32_t count = world->GetObjectList().count;
    for (uint32_t i = 0; i < count; ++i) {
        cInstance* object = world->GetObjectList().At<cInstance>(i);
        const int32_t number = object->GetParentNumber();
        if (number == 0)
            continue;
        // Valid numbers run from 1 to count, and both ends have to hold before the list is indexed
        // below.
        if (number < 0 || uint32_t(number) > count) {
            OutputDebugPrintf("%s: object %u names parent %d of %u objects; not linked\n", name.c_str(), i + 1, number,
                              count);
            continue;
        }
        cFolder* folder = world->GetObjectList().At<cInstance>(uint32_t(number) - 1)->AsFolder();
        if (folder == nullptr) {
            OutputDebugPrintf("%s: the parent %d of object %u is no folder; not linked\n", name.c_str(), number, i + 1);
            continue;
        }
        // If object 3 was put into folder 5 and object 5 then names folder 3, the walk from 3
        // meets 5 and the second link is dropped. The link earlier in the list wins.
        if (IsAncestorOrSelf(object, folder)) {
            OutputDebugPrintf("%s: object %u would be its own ancestor through folder %d; not linked\n", name.c_str(),
                              i + 1, number);
            continue;
        }
        folder->AddChild(object);
    }
}

bool ReadMapObjects(cWorld* world, cTransferBuffer* buffer, std::string* error, const std::string& name)
{
    const int32_t start = buffer->position;
    // The 8 bytes are the level's width and height, checked together with the raw header before it
    // is taken from the buffer.
    if (int64_t(start) + kRawHeaderSize + 8 > buffer->capacity)
        return Fail(error, "map truncated in its header");
    world->SetRawHeader(buffer->data + start);
    buffer->position += kRawHeaderSize;
    int32_t width = world->GetLevelWidth(), height = world->GetLevelHeight();
    TransferI32(true, false, buffer, width);
    TransferI32(true, false, buffer, height);
    world->SetLevelSize(width, height);
    if (width < 0 || height < 0)
        return Fail(error, "map corrupt: negative level size");
    if (!ReadProtos(world, buffer, error, name) || !ReadObjects(world, buffer, error, name) ||
        !ReadLayers(world, buffer, error, name))
        return false;
    // Waits until the whole table is read, since a parent number may name a later object, and
    // precedes Init so that objects start with their parents set.
    LinkParents(world, name);
    // Fixed before the loop, so entries appended to the list during it are not visited.
    const uint32_t count = world->GetObjectList().count;
    for (uint32_t i = 0; i < count; ++i) {
        world->GetObjectList().At<cInstance>(i)->Init();
        // Init takes the range from 70 to 89 percent.
        ReportLoadProgress(int32_t(i * 20 / count + 70));
    }
    return true;
}

bool ReadMapImage(cWorld* world, const uint8_t* data, int32_t size, std::string* error, const std::string& name)
{
    // Success is judged by this string staying empty, so each failure on the way must leave a text
    // in it. The caller's string would not do, as it may be null or already filled.
    std::string problem;
    cTransferBuffer buffer;
    // The buffer type wants a writable pointer, but the transfers made from here only read.
    buffer.data = const_cast<uint8_t*>(data);
    buffer.capacity = size;
    if (data == nullptr || size <= 0) {
        Fail(&problem, "map file missing or empty");
    } else if (size < kMapHeaderSize || std::memcmp(data, kMapMagic, sizeof kMapMagic) != 0) {
        Fail(&problem, "not a MAP_V3.0 map");
    } else {
        buffer.position = sizeof kMapMagic;
        uint8_t version = 0;
        TransferByte(true, false, &buffer, version);
        // Version 3 goes straight to the body, version 4 and up have the settings block before it.
        if (version > kMapSettingsVersion) {
            if (int64_t(buffer.position) + kLevelSettingsSize > size)
                Fail(&problem, "map truncated in its settings");
            else
                world->SetSettings(data + buffer.position);
            buffer.position += kLevelSettingsSize;
        }
        if (problem.empty())
            ReadMapObjects(world, &buffer, &problem, name);
    }
    if (problem.empty())
        return true;
    // A map read in part is no level: nothing of it stays.
    ResetWorld(world);
    ClearLevelData(world);
    return Fail(error, problem);
}

bool LoadMap(cWorld* world, const std::string& path, std::string* error)
{
    ResetWorld(world);
    char* data = nullptr;
    // A failed read needs no check here, as ReadMapImage turns a null pointer or a size of 0 or
    // less into an error.
    const int32_t size = ReadWholeFile(path, &data);
    std::string problem;
    if (!ReadMapImage(world, reinterpret_cast<const uint8_t*>(data), size, &problem, path)) {
        problem += ": " + path;
        OutputDebugPrintf("%s\n", problem.c_str());
    }
    std::free(data);
    // Also runs after a failed map, with the level size back at 0 by 0. Fail then keeps the map's
    // own error, as problem already holds text.
    if (!LoadCollisionSegments(path, world->GetCollisionGrid(), world->GetLevelWidth(), world->GetLevelHeight()))
        Fail(&problem, "segment file of the map unreadable or corrupt: " + path);
    // Built on failure as well, so the lists match whatever the world now holds.
    BuildWorldLists(world);
    if (!problem.empty())
        return Fail(error, problem);
    return true;
}
