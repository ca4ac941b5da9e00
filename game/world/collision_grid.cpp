// Terrain segments: the ".wrf" file, the cell grid and its queries, and the
// switching of segments on an object's outline.
#include "game/world/collision_grid.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "game/world/ini_reader.hpp"
#include "platform/files/atomic_file.hpp"
#include "platform/files/byte_reader.hpp"
#include "platform/system/debug_output.hpp"
#include "platform/files/files.hpp"

namespace {

constexpr uint8_t kCollisionFileVersion = 3;
// One version byte and a four-byte count.
constexpr size_t kCollisionHeaderSize = 5;
// Four floats, a four-byte tag and one flag byte: 16 + 4 + 1. Both sizes must change together with
// the encoder and the decoder.
constexpr size_t kCollisionRecordSize = 21;

void Log(const std::string& text) { Platform::DebugOutput(text + "\n"); }

// A coordinate as an integer cell offset, saturated so that huge or
// non-finite values from a file land in the border cells.
int64_t SaturatedInt(double value)
{
    // NaN is caught first because clamping would pass it on, and converting it to an integer is
    // undefined.
    if (std::isnan(value))
        return 0;
    return int64_t(std::clamp(value, -1e9, 1e9));
}

// The cell index of an integer coordinate along one axis.
int32_t CellIndex(int64_t coordinate, int32_t half, int32_t extent, int32_t cellSize, int32_t count)
{
    // The grid is centred on 0, so adding the half makes its left or top edge 0. With extent 1000
    // and cells of 100, -500 falls in cell 0, -1 in cell 4, and 500 is past the end and goes to
    // cell 9.
    const int64_t shifted = coordinate + half;
    if (shifted < 0)
        return 0;
    if (shifted >= extent)
        return count - 1;
    return int32_t(shifted / cellSize);
}

void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    // Lowest byte first, whatever the machine's own order: 0x01020304 is written as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

void PutF32(std::vector<uint8_t>& out, float value)
{
    uint32_t bits = 0;
    // Copies the bit pattern rather than converting the number, so a value read back is exactly
    // the one written.
    std::memcpy(&bits, &value, 4);
    PutU32(out, bits);
}

bool GetF32(Platform::ByteReader& reader, float& value)
{
    uint32_t bits = 0;
    if (!reader.U32(bits))
        return false;
    std::memcpy(&value, &bits, 4);
    return true;
}

bool SameEnds(const cCollisionSegment& segment, const vec2& a, const vec2& b)
{
    // The comparison has no tolerance: a segment matches an edge only when its coordinates are
    // equal, in either direction.
    const bool forward = segment.x0 == a.x && segment.y0 == a.y && segment.x1 == b.x && segment.y1 == b.y;
    const bool backward = segment.x0 == b.x && segment.y0 == b.y && segment.x1 == a.x && segment.y1 == a.y;
    return forward || backward;
}

// Whether the segment equals one of the five edges of the closed outline:
// point 4 to point 0, then point i to point i + 1.
bool LiesOnOutline(const cCollisionSegment& segment, const ObjectQuad& quad)
{
    if (SameEnds(segment, quad.points[4], quad.points[0]))
        return true;
    for (int i = 0; i < 4; ++i) {
        if (SameEnds(segment, quad.points[i], quad.points[i + 1]))
            return true;
    }
    return false;
}

// Sets or clears the switched-off flag of the switchable segments on the
// quad's outline that are in the other state.
void SwitchSegmentsOnQuad(const ObjectQuad& quad, cCollisionGrid& grid, bool off)
{
    ForEachSegmentInRect(grid, quad.left, quad.top, quad.right, quad.bottom, [&](cCollisionSegment& segment) {
        // Segments already in the wanted state drop out here, before the dearer outline test.
        if (!(segment.flags & SEGMENT_SWITCHABLE) || ((segment.flags & SEGMENT_OFF) != 0) == off)
            return;
        // The segment's bounding box must meet the quad's rectangle (touching
        // edges count).
        if (std::min(segment.x0, segment.x1) > quad.right || std::max(segment.x0, segment.x1) < quad.left ||
            std::min(segment.y0, segment.y1) > quad.bottom || std::max(segment.y0, segment.y1) < quad.top)
            return;
        // The segment has to be a whole edge of the outline; one that only crosses it or covers
        // part of an edge keeps its state.
        if (!LiesOnOutline(segment, quad))
            return;
        if (off)
            segment.flags |= SEGMENT_OFF;
        else
            segment.flags &= uint8_t(~SEGMENT_OFF);
    });
}

}  // namespace

void ClearCollisionGrid(cCollisionGrid& grid)
{
    // The three arrays are emptied together because cells point into items and items point at
    // segments.
    grid.segments.clear();
    grid.segments.shrink_to_fit();
    grid.cells.clear();
    grid.cells.shrink_to_fit();
    grid.items.clear();
    grid.items.shrink_to_fit();
    grid.extentWidth = grid.extentHeight = 0;
    grid.halfWidth = grid.halfHeight = 0;
    grid.cellWidth = grid.cellHeight = 0;
    grid.columns = grid.rows = 0;
    grid.total = 0;
    grid.queryStamp = 0;
}

bool InitCollisionGrid(int32_t cellSize, int32_t mapWidth, int32_t mapHeight, cCollisionGrid& grid)
{
    ClearCollisionGrid(grid);
    // Tested after the clearing, so a refused size leaves an empty grid and not the previous
    // level's.
    if (cellSize <= 0)
        return false;
    // A negative size from a map counts as 0: one cell.
    const int64_t columns = int64_t(std::max(mapWidth, 0)) / cellSize + 1;
    // The extra row takes the remainder: a height of 250 with cells of 100 gives 3 rows. An exact
    // 300 gives 4.
    const int64_t rows = int64_t(std::max(mapHeight, 0)) / cellSize + 1;
    // The counts are 64-bit, so the product cannot overflow before it is compared.
    if (columns * rows > kMaxCollisionCells)
        return false;
    grid.cellWidth = grid.cellHeight = cellSize;
    grid.columns = int32_t(columns);
    grid.rows = int32_t(rows);
    // The extent is a whole number of cells, which keeps CellIndex's division below the cell
    // count.
    grid.extentWidth = grid.columns * cellSize;
    grid.extentHeight = grid.rows * cellSize;
    grid.halfWidth = grid.extentWidth / 2;
    grid.halfHeight = grid.extentHeight / 2;
    grid.cells.assign(size_t(columns * rows), cCollisionCell{});
    return true;
}

int32_t BuildColumn(const cCollisionGrid& grid, float x)
{
    // Rounds to the nearest integer, where the query functions round to one side.
    return CellIndex(SaturatedInt(std::nearbyint(double(x))), grid.halfWidth, grid.extentWidth, grid.cellWidth,
                     grid.columns);
}

int32_t BuildRow(const cCollisionGrid& grid, float y)
{
    return CellIndex(SaturatedInt(std::nearbyint(double(y))), grid.halfHeight, grid.extentHeight, grid.cellHeight,
                     grid.rows);
}

int32_t QueryColumn(const cCollisionGrid& grid, float x)
{
    // Rounds down, so x = 99.6 is looked up as 99, while BuildColumn files it as 100.
    return CellIndex(SaturatedInt(std::floor(double(x))), grid.halfWidth, grid.extentWidth, grid.cellWidth,
                     grid.columns);
}

int32_t QueryRow(const cCollisionGrid& grid, float y)
{
    // Rounds up, so y = 99.2 is looked up as 100, while BuildRow files it as 99.
    return CellIndex(SaturatedInt(std::ceil(double(y))), grid.halfHeight, grid.extentHeight, grid.cellHeight,
                     grid.rows);
}

CellRange SegmentCellRange(const cCollisionGrid& grid, const cCollisionSegment& segment)
{
    const int32_t c0 = BuildColumn(grid, segment.x0), c1 = BuildColumn(grid, segment.x1);
    const int32_t r0 = BuildRow(grid, segment.y0), r1 = BuildRow(grid, segment.y1);
    // The ends may come in either order, so the range is sorted; both its bounds are inclusive. It
    // covers the segment's bounding rectangle: ends in cells (1, 1) and (3, 2) give six cells,
    // including ones a slanted segment never enters.
    return {std::min(c0, c1), std::min(r0, r1), std::max(c0, c1), std::max(r0, r1)};
}

CellRange QueryCellRange(const cCollisionGrid& grid, float left, float top, float right, float bottom)
{
    const int32_t c0 = QueryColumn(grid, left), c1 = QueryColumn(grid, right);
    const int32_t r0 = QueryRow(grid, top), r1 = QueryRow(grid, bottom);
    return {std::min(c0, c1), std::min(r0, r1), std::max(c0, c1), std::max(r0, r1)};
}

uint16_t BeginSegmentQuery(cCollisionGrid& grid)
{
    // Each query gets a new number to mark segments with. When the counter wraps to 0, the old
    // marks are wiped and it restarts at 1; otherwise a mark from the previous round could equal a
    // new stamp. 0 is never handed out.
    if (++grid.queryStamp == 0) {
        for (cCollisionSegment& segment : grid.segments)
            segment.stamp = 0;
        grid.queryStamp = 1;
    }
    return grid.queryStamp;
}

// First pass of the fill. It adds to the tallies without resetting them, so it needs freshly
// initialised cells and must see each segment once before AssignCellSlots runs.
void CountSegmentCells(cCollisionGrid& grid, const cCollisionSegment& segment)
{
    const CellRange range = SegmentCellRange(grid, segment);
    for (int32_t row = range.row0; row <= range.row1; ++row) {
        for (int32_t column = range.column0; column <= range.column1; ++column) {
            grid.cells[size_t(row) * size_t(grid.columns) + size_t(column)].tally++;
            grid.total++;
        }
    }
}

// Cuts one shared array into consecutive runs, one per cell: tallies of 2, 0 and 3 start at 0,
// nowhere (null) and 2. The cells keep raw pointers into items, so it must not be resized
// afterwards.
void AssignCellSlots(cCollisionGrid& grid)
{
    grid.items.assign(size_t(grid.total), nullptr);
    size_t next = 0;
    for (cCollisionCell& cell : grid.cells) {
        cell.count = int32_t(cell.tally);
        cell.items = cell.tally != 0 ? grid.items.data() + next : nullptr;
        next += cell.tally;
        cell.fill = 0;
    }
}

void InsertSegmentInCells(cCollisionSegment& segment, cCollisionGrid& grid)
{
    const CellRange range = SegmentCellRange(grid, segment);
    for (int32_t row = range.row0; row <= range.row1; ++row) {
        for (int32_t column = range.column0; column <= range.column1; ++column) {
            cCollisionCell& cell = grid.cells[size_t(row) * size_t(grid.columns) + size_t(column)];
            // The range is the one that was counted, so the run fills exactly as long as the
            // segment has not changed in between. The bound keeps a mismatch from writing into the
            // next cell's run. The stored address also means that grid.segments must not grow or
            // reallocate while the cells are in use.
            if (cell.fill < uint32_t(cell.count))
                cell.items[cell.fill++] = &segment;
        }
    }
}

bool FillCollisionCells(cCollisionGrid& grid)
{
    // A grid without cells is fine only when there is nothing to list.
    if (grid.cells.empty())
        return grid.segments.empty();
    // The pairs are counted first without touching the cells, so that a file
    // whose segments would list too many fails before anything is allocated.
    int64_t pairs = 0;
    for (const cCollisionSegment& segment : grid.segments) {
        const CellRange range = SegmentCellRange(grid, segment);
        pairs += int64_t(range.column1 - range.column0 + 1) * int64_t(range.row1 - range.row0 + 1);
        // Checked inside the loop, so the sum stops soon after passing the limit.
        if (pairs > kMaxCollisionCellItems)
            return false;
    }
    // The order is fixed: the slots need the final tallies, and the inserts need the slots.
    for (const cCollisionSegment& segment : grid.segments)
        CountSegmentCells(grid, segment);
    AssignCellSlots(grid);
    for (cCollisionSegment& segment : grid.segments)
        InsertSegmentInCells(segment, grid);
    return true;
}

std::optional<std::string> MakeCollisionFilePath(std::string_view mapPath)
{
    static constexpr std::string_view kMapExtension = ".map";
    // Keeps the subtraction below from wrapping on a path shorter than the extension.
    if (mapPath.size() < kMapExtension.size())
        return std::nullopt;
    const std::string_view extension = mapPath.substr(mapPath.size() - kMapExtension.size());
    for (size_t i = 0; i < kMapExtension.size(); ++i) {
        const char c = extension[i];
        // Lowers ASCII letters only, independent of the locale, so "Level1.MAP" is accepted and
        // becomes "Level1.wrf".
        const char lower = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
        if (lower != kMapExtension[i])
            return std::nullopt;
    }
    std::string path(mapPath.substr(0, mapPath.size() - kMapExtension.size()));
    path += ".wrf";
    return path;
}

std::vector<uint8_t> EncodeCollisionFile(const std::vector<cCollisionSegment>& segments)
{
    std::vector<uint8_t> out;
    out.reserve(kCollisionHeaderSize + kCollisionRecordSize * segments.size());
    out.push_back(kCollisionFileVersion);
    PutU32(out, uint32_t(segments.size()));
    for (const cCollisionSegment& segment : segments) {
        PutF32(out, segment.x0);
        PutF32(out, segment.y0);
        PutF32(out, segment.x1);
        PutF32(out, segment.y1);
        // The tag goes out as its raw bits, so a negative one survives the round trip through the
        // decoder's cast.
        PutU32(out, uint32_t(segment.tag));
        out.push_back(segment.flags);
    }
    return out;
}

bool DecodeCollisionFile(const uint8_t* data, size_t size, std::vector<cCollisionSegment>& segments, bool* cut)
{
    segments.clear();
    if (cut != nullptr)
        *cut = false;
    Platform::ByteReader reader(data, size);
    uint8_t version = 0;
    uint32_t rawCount = 0;
    if (!reader.U8(version) || !reader.U32(rawCount))
        return false;
    // The count is trusted only as far as the file holds whole records.
    const int64_t announced = std::max<int64_t>(int32_t(rawCount), 0);
    // The header reads above succeeded, so size is at least 5 and the subtraction cannot wrap. A
    // file of 47 bytes holds 2 records; if it announces 5, 2 are decoded and cut is set. A count
    // that is negative as a signed number is taken as 0.
    const int64_t held = int64_t((size - kCollisionHeaderSize) / kCollisionRecordSize);
    segments.resize(size_t(std::min(announced, held)));
    if (cut != nullptr)
        *cut = held < announced;
    // The reads need no checks, because the list was sized to the whole records present.
    for (cCollisionSegment& segment : segments) {
        uint32_t tag = 0;
        GetF32(reader, segment.x0);
        GetF32(reader, segment.y0);
        GetF32(reader, segment.x1);
        GetF32(reader, segment.y1);
        reader.U32(tag);
        reader.U8(segment.flags);
        segment.tag = int32_t(tag);
    }
    return true;
}

bool ReadCollisionFile(cCollisionGrid& grid, std::string_view mapPath)
{
    grid.segments.clear();
    const std::optional<std::string> path = MakeCollisionFilePath(mapPath);
    if (!path)
        return false;
    char* raw = nullptr;
    const int32_t length = ReadWholeFile(*path, &raw);
    // Owns the buffer from here on, so every return below frees it.
    const std::unique_ptr<char, decltype(&free)> data(raw, &free);
    if (length <= 0 || data == nullptr)
        return false;
    bool cut = false;
    if (DecodeCollisionFile(reinterpret_cast<const uint8_t*>(data.get()), size_t(length), grid.segments, &cut) && !cut)
        return true;
    // A cut file leaves no segments behind: the level has no terrain.
    grid.segments.clear();
    return false;
}

bool WriteCollisionFile(const cCollisionGrid& grid, std::string_view mapPath)
{
    const std::optional<std::string> path = MakeCollisionFilePath(mapPath);
    if (!path)
        return false;
    // Only the segments are stored; the cells are rebuilt from them by FillCollisionCells after
    // loading.
    const std::vector<uint8_t> bytes = EncodeCollisionFile(grid.Segments());
    return Platform::WriteFileAtomically(*path, bytes.data(), bytes.size());
}

bool LoadCollisionSegments(std::string_view mapPath, cCollisionGrid& grid, int32_t mapWidth, int32_t mapHeight)
{
    // Comes first because it also clears the grid, so the failures below cannot leave the previous
    // level's terrain in place.
    if (!InitCollisionGrid(kCollisionCellSize, mapWidth, mapHeight, grid)) {
        Log("collision grid: the map is too large for a grid; no terrain collision");
        return false;
    }
    const std::optional<std::string> path = MakeCollisionFilePath(mapPath);
    if (!path) {
        Log("collision grid: '" + std::string(mapPath) + "' has no .map extension; no terrain collision");
        return false;
    }
    // Opened only to tell a missing file from a damaged one: a missing file is created, while a
    // damaged one fails the load and is not overwritten.
    if (FILE* file = Platform::OpenFile(*path, "rb")) {
        fclose(file);
        if (!ReadCollisionFile(grid, mapPath)) {
            Log("collision grid: '" + *path + "' is shorter than its header or its records; no terrain collision");
            return false;
        }
    } else if (!WriteCollisionFile(grid, mapPath)) {
        // The level loads without terrain either way.
        Log("collision grid: could not create '" + *path + "'");
    } else {
        // The segments are still empty at this point, so the new file is just a header with a
        // count of 0. The load goes on and returns true.
        Log("collision grid: '" + *path + "' was missing and is written empty; no terrain collision");
    }
    // Runs once the segment list is final, since the cells will hold addresses into it.
    if (!FillCollisionCells(grid)) {
        // The fill gave up before touching the cells, so dropping the segments leaves a consistent
        // grid without terrain.
        grid.segments.clear();
        Log("collision grid: the segments of '" + *path + "' span too many cells; no terrain collision");
        return false;
    }
    return true;
}

// To undo this, pass the same quad to EnableSegmentsOnQuad: edges are matched by exact
// coordinates, so the outline of an object that has since moved no longer finds these segments.
void DisableSegmentsOnQuad(const ObjectQuad& quad, cCollisionGrid& grid) { SwitchSegmentsOnQuad(quad, grid, true); }

// There is no count of who switched a segment off. If two objects share an edge, enabling it for
// one enables it for both.
void EnableSegmentsOnQuad(const ObjectQuad& quad, cCollisionGrid& grid) { SwitchSegmentsOnQuad(quad, grid, false); }
