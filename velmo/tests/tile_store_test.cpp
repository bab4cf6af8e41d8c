// Tile store: import of LAS files into levelled square tiles, and reading.
#include "tile_store.h"

#include "las_writer.h"
#include "lasgen.h"
#include "las_samples.h"
#include "temp_dir.h"
#include "section_grid.h"
#include "tile_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

using namespace velmo;
namespace fs = std::filesystem;

namespace {

// What a surveyor sees of a point: position on the file's grid and attributes.
using PointKey = std::tuple<int64_t, int64_t, int64_t, int, int, int, int, int>;

// A cloud to write as a LAS file. Points are raw integer steps on the file's grid, and one scale
// serves all three axes. The defaults give point format 3, centimetre steps and a fixed offset per
// axis.
struct Cloud {
    std::vector<LasPoint> points;
    uint8_t format = 3;
    double scale = 0.01;
    double offset[3] = {500000, 4000000, 100};
};

// Writes the cloud through LasWriter with the same scale on each axis and returns the path, so a
// call can sit inside another's argument list. Writer failures are recorded as test failures
// rather than returned.
std::string write_las(const std::string &path, const Cloud &cloud)
{
    LasWriteSpec spec;
    spec.point_format = cloud.format;
    spec.sync = false;
    for (int a = 0; a < 3; ++a) {
        spec.scale[a] = cloud.scale;
        spec.offset[a] = cloud.offset[a];
    }
    std::string error;
    auto writer = LasWriter::create(path, spec, &error);
    EXPECT_TRUE(writer) << error;
    for (const LasPoint &p : cloud.points)
        writer->write(p);
    EXPECT_TRUE(writer->finish()) << writer->error();
    return path;
}

// Derives every attribute from the coordinates. For example, (3, 5, 10) gets classification (3 ^
// 5) & 7 = 6, intensity (21 + 10) & 1023 = 31 and colour (3, 5, 10), so a key of position and
// attributes is as unique as the position.
LasPoint make_point(int32_t x, int32_t y, int32_t z)
{
    LasPoint p;
    p.X = x;
    p.Y = y;
    p.Z = z;
    // Attributes follow from the position, so no two points differ only in them.
    p.classification = uint8_t((x ^ y) & 7);
    p.intensity = uint16_t((x * 7 + z) & 1023);
    p.red = uint16_t(x & 255);
    p.green = uint16_t(y & 255);
    p.blue = uint16_t(z & 255);
    p.has_colour = true;
    return p;
}

// A field of random points with a dense spot and a thin line, without
// repeated positions.
Cloud random_cloud(size_t count, uint32_t seed)
{
    Cloud cloud;
    // The mt19937 is seeded by the caller, so one seed always gives the same cloud and the same
    // store.
    std::mt19937 rng(seed);
    std::set<std::tuple<int32_t, int32_t, int32_t>> seen;
    // Draws until count distinct positions are kept. A drawn position already in the set is
    // dropped and not counted, so collisions only add draws.
    while (cloud.points.size() < count) {
        int32_t x, y;
        // About a quarter of draws land in a 600 by 600 step square at (2000, 3000), a quarter on
        // the line y = 5000, and the remaining half anywhere in 10000 by 7000. z always lies in
        // [-500, 2499].
        switch (rng() % 4) {
        case 0: x = int32_t(rng() % 600) + 2000, y = int32_t(rng() % 600) + 3000; break;
        case 1: x = int32_t(rng() % 10000), y = 5000; break;
        default: x = int32_t(rng() % 10000), y = int32_t(rng() % 7000);
        }
        int32_t z = int32_t(rng() % 3000) - 500;
        if (seen.insert({x, y, z}).second)
            cloud.points.push_back(make_point(x, y, z));
    }
    return cloud;
}

// Opens a LAS file and turns a failed open into a test failure carrying the reader's error. The
// pointer is returned either way.
std::unique_ptr<LasFile> open_las(const std::string &path)
{
    std::string error;
    auto las = LasFile::open(path, &error);
    EXPECT_TRUE(las) << error;
    return las;
}

// Imports a LAS file into a store file, then opens what was written. It returns null only when the
// LAS file will not open. A failed build is reported, but the open is still tried.
std::unique_ptr<TileStore> build_store(const std::string &las_path, const std::string &store_path,
                                       const TileStoreOptions &options = TileStoreOptions())
{
    auto las = open_las(las_path);
    if (!las)
        return nullptr;
    std::string error;
    EXPECT_TRUE(TileStore::build(*las, store_path, Progress(), &error, options)) << error;
    auto store = TileStore::open(store_path, &error);
    EXPECT_TRUE(store) << error;
    return store;
}

// Inverts world = offset + step * scale back to the integer step. For example, 12.5 with scale
// 0.125 and offset 0 gives step 100. Rounding to nearest absorbs the small error a decode leaves
// in the double.
int64_t grid_value(double world, double scale, double offset) { return std::llround((world - offset) / scale); }

// Reads all records of the file in one block and decodes them one by one. It keeps position and
// classification only, with the colour and intensity slots zeroed, so the sorted result compares
// with store_keys(..., false).
std::vector<PointKey> las_keys(const std::string &path)
{
    auto las = open_las(path);
    const LasHeader &h = las->header();
    std::vector<uint8_t> records(size_t(las->point_count()) * h.record_length);
    EXPECT_TRUE(las->read_records(0, las->point_count(), records.data()));
    std::vector<PointKey> keys;
    for (uint64_t i = 0; i < las->point_count(); ++i) {
        LasPoint p;
        las->decode(&records[i * h.record_length], &p);
        keys.emplace_back(p.X, p.Y, p.Z, p.classification, 0, 0, 0, 0);
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

std::vector<velmo_point_t> tile_points(const TileStore &store, size_t tile)
{
    const StoreTile &t = store.tile(tile);
    std::vector<velmo_point_t> out(t.count);
    for (uint32_t i = 0; i < t.count; ++i)
        store.decode(store.points()[t.first + i], &out[i]);
    return out;
}

// Keys are put back on the LAS file's grid and sorted, so neither the order of tiles nor the order
// within a tile matters. With attributes false, colour and intensity are zero, since the store
// scales them and they would not match the file's raw values.
std::vector<PointKey> store_keys(const TileStore &store, const LasHeader &h, bool attributes)
{
    std::vector<PointKey> keys;
    for (size_t t = 0; t < store.tile_count(); ++t)
        for (const velmo_point_t &p : tile_points(store, t))
            keys.emplace_back(grid_value(p.x, h.scale[0], h.offset[0]), grid_value(p.y, h.scale[1], h.offset[1]),
                              grid_value(p.z, h.scale[2], h.offset[2]), p.classification,
                              attributes ? p.red : 0, attributes ? p.green : 0, attributes ? p.blue : 0,
                              attributes ? p.intensity : 0);
    std::sort(keys.begin(), keys.end());
    return keys;
}

// The depth in the quadtree is read from the top six bits of the tile's code.
int tile_depth(const StoreTile &t) { return int(t.code >> 58); }

// A level-L cell of a tile, as the import defines it.
std::tuple<int64_t, int64_t, int64_t> level_cell(const StoreTile &t, const velmo_point_t &p, int level)
{
    // Splits the tile's width into 2^(11 - level) cells a side. For example, a 256 m tile has 8
    // cells of 32 m at level 8 and 256 cells of 1 m at level 3. z uses the same edge from the
    // tile's bottom and is not clamped.
    const double edge = (t.box[3] - t.box[0]) / std::ldexp(1.0, 11 - level);
    // x and y are clamped to the last cell, so a point lying exactly on the far edge (box[3] or
    // box[4]) falls in the top cell rather than one past it.
    const int64_t top = int64_t(std::ldexp(1.0, 11 - level)) - 1;
    return {std::clamp<int64_t>(int64_t(std::floor((p.x - t.box[0]) / edge)), 0, top),
            std::clamp<int64_t>(int64_t(std::floor((p.y - t.box[1]) / edge)), 0, top),
            int64_t(std::floor((p.z - t.box[2]) / edge))};
}

} // namespace

// A cloud whose coordinates and tile edges are exact binary fractions, so a
// test computes the same cells as the import.
class TileStoreGrid : public testing::Test {
protected:
    void SetUp() override
    {
        // A scale of 0.125 with zero offsets makes every coordinate an exact binary fraction. The
        // drawn points reach only 10000 * 0.125 = 1250 m, so the added corner point at 16384 steps
        // sets the extent, and tile edges become powers of two in metres.
        cloud = random_cloud(40000, 7);
        cloud.scale = 0.125;
        cloud.offset[0] = cloud.offset[1] = cloud.offset[2] = 0;
        cloud.points.push_back(make_point(0, 0, 0));
        cloud.points.push_back(make_point(16384, 16384, 0)); // square of 2048 m
        // A limit of 1500 points against about 40,002 points forces several levels of splitting.
        options.tile_limit = 1500;
        options.chunk_bytes = 64 << 10;
        las_path = write_las(dir.file("grid.las"), cloud);
        store = build_store(las_path, dir.file("grid.tiles"), options);
        ASSERT_TRUE(store);
    }
    // Each test gets its own folder. store stays open on grid.tiles, which several tests compare
    // byte for byte against a rebuilt file.
    TempDir dir;
    Cloud cloud;
    TileStoreOptions options;
    std::string las_path;
    std::unique_ptr<TileStore> store;
};

// Checks that no point is lost or repeated. It also checks that tiles follow each other in the
// point array in directory order from zero, so their ranges cover the array exactly once.
TEST_F(TileStoreGrid, ImportKeepsEveryPointExactlyOnce)
{
    auto las = open_las(las_path);
    EXPECT_EQ(store->point_count(), cloud.points.size());
    EXPECT_EQ(store_keys(*store, las->header(), false), las_keys(las_path));
    uint64_t next = 0;
    for (size_t t = 0; t < store->tile_count(); ++t) {
        EXPECT_EQ(store->tile(t).first, next);
        next += store->tile(t).count;
    }
    EXPECT_EQ(next, store->point_count());
}

// Every tile must be a square whose width is 2048 m halved once per depth, and it must hold at
// most the limit unless it is at max_depth. Its z range must be exactly that of its own points.
TEST_F(TileStoreGrid, TilesAreDisjointSquaresHoldingTheirPointsWithinTheLimit)
{
    ASSERT_GT(store->tile_count(), 8u);
    std::set<std::pair<int, uint64_t>> squares;
    for (size_t t = 0; t < store->tile_count(); ++t) {
        const StoreTile &tile = store->tile(t);
        const double width = tile.box[3] - tile.box[0];
        EXPECT_EQ(width, tile.box[4] - tile.box[1]);
        // For example, a tile of depth 3 must be 2048 / 2^3 = 256 m wide.
        EXPECT_EQ(width, std::ldexp(2048.0, -tile_depth(tile)));
        EXPECT_TRUE(tile.count <= options.tile_limit || tile_depth(tile) == options.max_depth) << tile.count;
        // The low 32 bits of the code are taken as the tile's position within its depth, two bits
        // per step down, which the prefix check below relies on.
        squares.insert({tile_depth(tile), tile.code & 0xFFFFFFFF});
        double zmin = INFINITY, zmax = -INFINITY;
        for (const velmo_point_t &p : tile_points(*store, t)) {
            EXPECT_TRUE(p.x >= tile.box[0] && p.x <= tile.box[3] && p.y >= tile.box[1] && p.y <= tile.box[4]);
            zmin = std::min(zmin, p.z);
            zmax = std::max(zmax, p.z);
        }
        EXPECT_EQ(zmin, tile.box[2]);
        EXPECT_EQ(zmax, tile.box[5]);
    }
    // No square lies inside another: an ancestor's position is a prefix of its descendants'.
    for (auto [depth, position] : squares)
        for (int up = 1; up <= depth; ++up)
            EXPECT_FALSE(squares.count({depth - up, position >> (2 * up)}));
    // The store's box is the whole cloud: x runs from the corner point at 0 to the one at 2048 m,
    // and z goes down to the lowest drawn step, -500 * 0.125 = -62.5 m.
    const double *box = store->box();
    EXPECT_EQ(box[0], 0);
    EXPECT_EQ(box[3], 2048);
    EXPECT_EQ(box[2], -500 * 0.125);
}

// For levels 4 to 8, each cell that holds points must hold one of that level or higher, and no
// cell may hold two of exactly that level. Stored levels lie in 3 to 8 and never rise along a
// tile, so the coarse points come first.
TEST_F(TileStoreGrid, LevelsDescendAndEachLevelHoldsOnePointPerOccupiedCell)
{
    size_t level8 = 0;
    for (size_t t = 0; t < store->tile_count(); ++t) {
        const StoreTile &tile = store->tile(t);
        const tile_point_t *stored = store->points() + tile.first;
        const auto points = tile_points(*store, t);
        for (int level = 4; level <= 8; ++level) {
            std::map<std::tuple<int64_t, int64_t, int64_t>, int> taken; // points of this level
            std::set<std::tuple<int64_t, int64_t, int64_t>> covered;    // cells with a point of >= level
            std::set<std::tuple<int64_t, int64_t, int64_t>> occupied;
            for (uint32_t i = 0; i < tile.count; ++i) {
                auto cell = level_cell(tile, points[i], level);
                occupied.insert(cell);
                if (stored[i].level >= level)
                    covered.insert(cell);
                if (stored[i].level == level) {
                    EXPECT_EQ(++taken[cell], 1) << "two level-" << level << " points in one cell";
                }
            }
            // A cell holding only points of lower levels would appear in occupied but not in
            // covered, so equality means no cell is left without a representative.
            EXPECT_EQ(covered, occupied) << "level " << level << " leaves a cell empty";
        }
        for (uint32_t i = 0; i < tile.count; ++i) {
            EXPECT_GE(stored[i].level, 3);
            EXPECT_LE(stored[i].level, 8);
            if (i > 0) {
                EXPECT_LE(stored[i].level, stored[i - 1].level);
            }
            level8 += stored[i].level == 8;
        }
    }
    // More level-8 points than tiles shows that level 8 holds more than one point per tile on the
    // whole.
    EXPECT_GT(level8, store->tile_count());
}

// A section reads the cells its slab meets as runs of the store: every
// point must lie in the cell and level the cell index puts it in.
TEST_F(TileStoreGrid, EachLevelIsStoredCellByCellWhereTheCellIndexSays)
{
    // Cells are computed from the raw stored points with the store's own quantisation, so this
    // check places points the same way the index was built.
    const Quantisation q = quantisation_of(*store);
    for (size_t t = 0; t < store->tile_count(); ++t) {
        const StoreTile &tile = store->tile(t);
        const tile_point_t *stored = store->points() + tile.first;
        TileGrid grid;
        grid.shape(tile.box, tile.count);
        std::vector<uint32_t> cells(tile.count);
        grid.find_cells(stored, q, 0, tile.count, cells.data());
        // The index has kIndexLevels * cells + 1 starts. Bucket b covers stored points from
        // starts[b] up to starts[b + 1], at level kIndexTopLevel - b / cells and cell b % cells.
        // For example, with 64 cells, bucket 70 is level kIndexTopLevel - 1, cell 6.
        const uint32_t *starts = store->cell_index(t);
        const size_t buckets = tile_format::kIndexLevels * grid.cells();
        // The buckets start at zero and end at the tile's count, so together they span the tile.
        ASSERT_EQ(starts[0], 0u);
        ASSERT_EQ(starts[buckets], tile.count);
        for (size_t b = 0; b < buckets; ++b) {
            // Starts never decrease, so no bucket has a negative length.
            ASSERT_LE(starts[b], starts[b + 1]);
            for (uint32_t i = starts[b]; i < starts[b + 1]; ++i) {
                EXPECT_EQ(stored[i].level, tile_format::kIndexTopLevel - int(b / grid.cells())) << "tile " << t;
                EXPECT_EQ(cells[i], b % grid.cells()) << "tile " << t << ", point " << i;
            }
        }
    }
}

// Points copied from the file are those of the mapping, whether read from
// memory alone or waited for; a range that reaches beyond the store is
// refused rather than read.
TEST_F(TileStoreGrid, CopiedPointsAreThoseOfTheMapping)
{
    // At least 11 points are needed so that n / 3 and n / 2 give distinct, non-empty ranges.
    const uint64_t n = store->point_count();
    ASSERT_GT(n, 10u);
    struct Case {
        uint64_t first;
        uint64_t count;
        bool copied;
    };
    // Accepted cases are the whole store, one point at each end, a middle range, and an empty
    // range at the end. Refused cases are ranges one past the end, an empty range starting past
    // the end, and a range whose first + count wraps 64 bits: (2^64 - 2) + 2 = 0.
    const Case cases[] = {{0, n, true},     {0, 1, true},      {n - 1, 1, true}, {n / 3, n / 2, true},
                          {n, 0, true},     {n, 1, false},     {n - 1, 2, false}, {n + 1, 0, false},
                          {1, n, false},    {~0ull - 1, 2, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " " + std::to_string(c.count));
        store->will_need(c.first, uint32_t(c.count));
        std::vector<tile_point_t> copy(c.count + 1);
        ASSERT_EQ(store->copy_points(c.first, uint32_t(c.count), copy.data()), c.copied);
        if (c.copied) {
            EXPECT_EQ(std::memcmp(copy.data(), store->points() + c.first, c.count * sizeof copy[0]), 0);
        }
        // From memory alone it may find some not read yet, never others.
        std::vector<tile_point_t> cached(c.count + 1);
        // The fourth argument true restricts the copy to memory. It may succeed only for a range
        // the full copy accepted, and its bytes must equal that copy's.
        if (store->copy_points(c.first, uint32_t(c.count), cached.data(), true)) {
            EXPECT_TRUE(c.copied);
            EXPECT_EQ(std::memcmp(cached.data(), copy.data(), c.count * sizeof copy[0]), 0);
        }
    }
}

// With one thread and 1 MiB chunks, against the fixture's options, the file must be
// byte-identical. Neither the thread count nor the chunk size shows in the store for this cloud.
TEST_F(TileStoreGrid, RebuildGivesTheSameFileWhateverTheThreads)
{
    TileStoreOptions one = options;
    one.threads = 1;
    one.chunk_bytes = 1 << 20;
    ASSERT_TRUE(build_store(las_path, dir.file("one.tiles"), one));
    EXPECT_TRUE(read_bytes(dir.file("one.tiles")) == read_bytes(dir.file("grid.tiles")));
}

TEST_F(TileStoreGrid, HeaderBoxThatLiesChangesNothing)
{
    // The header box is moved outward by 2 and inward by 3.5 in turn. Since the store stays
    // byte-identical, its extent and tiles follow the points and not the header's figures.
    for (double shift : {-3.5, 2.0}) {
        std::string bytes = read_bytes(las_path);
        for (int i = 0; i < 6; ++i) { // max x, min x, max y, min y, max z, min z
            double v;
            std::memcpy(&v, &bytes[179 + 8 * i], 8);
            v += (i % 2 ? -shift : shift);
            std::memcpy(&bytes[179 + 8 * i], &v, 8);
        }
        write_bytes(dir.file("lying.las"), bytes);
        ASSERT_TRUE(build_store(dir.file("lying.las"), dir.file("lying.tiles"), options));
        EXPECT_TRUE(read_bytes(dir.file("lying.tiles")) == read_bytes(dir.file("grid.tiles"))) << shift;
    }
}

// Progress must keep one total, start at 0, rise strictly and end at the total. It must do so in 3
// to 300 calls even when the import works through very many small chunks.
TEST_F(TileStoreGrid, ProgressCountsUpToItsTotalInAFewHundredCalls)
{
    std::vector<std::pair<int, int>> calls;
    Progress progress = [&](int total, int current, const char *message) {
        EXPECT_STREQ(message, "Importing point cloud...");
        calls.push_back({total, current});
    };
    TileStoreOptions small = options;
    small.chunk_bytes = 1024; // about 1,200 chunks
    auto las = open_las(las_path);
    std::string error;
    ASSERT_TRUE(TileStore::build(*las, dir.file("progress.tiles"), progress, &error, small)) << error;
    ASSERT_GE(calls.size(), 3u);
    EXPECT_LE(calls.size(), 300u);
    EXPECT_EQ(calls.front().second, 0);
    EXPECT_EQ(calls.back().second, calls.back().first);
    for (size_t i = 1; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].first, calls[0].first);
        EXPECT_GT(calls[i].second, calls[i - 1].second);
    }
}

// The build is cancelled by throwing from the progress callback at its first, second and third
// call. The exception must reach the caller, no grid.tiles.part may remain, and the store already
// at that path must keep its bytes.
TEST_F(TileStoreGrid, CancelledImportLeavesTheOldStoreAndNoPartialFile)
{
    const std::string before = read_bytes(dir.file("grid.tiles"));
    auto las = open_las(las_path);
    for (int stop_at : {1, 2, 3}) {
        int calls = 0;
        Progress cancel = [&](int, int, const char *) {
            if (++calls == stop_at)
                throw std::runtime_error("cancelled");
        };
        TileStoreOptions other = options;
        other.tile_limit = 700;
        other.chunk_bytes = 1024;
        std::string error;
        EXPECT_THROW(TileStore::build(*las, dir.file("grid.tiles"), cancel, &error, other), std::runtime_error);
    }
    EXPECT_FALSE(fs::exists(dir.file("grid.tiles.part")));
    EXPECT_TRUE(read_bytes(dir.file("grid.tiles")) == before);
}

// A curved 400 m corridor of 150,000 points with a 4000-point limit. Every point must survive with
// its grid position and classification, in more than 40 tiles.
TEST(TileStore, CorridorImportKeepsEveryPointWithItsAttributes)
{
    TempDir dir;
    lasgen::CorridorSpec spec;
    spec.points = 150000;
    spec.alignment = lasgen::Alignment::curved;
    spec.length = 400;
    std::string error;
    ASSERT_TRUE(lasgen::write_corridor(spec, dir.file("road.las"), &error)) << error;
    TileStoreOptions options;
    options.tile_limit = 4000;
    auto store = build_store(dir.file("road.las"), dir.file("road.tiles"), options);
    ASSERT_TRUE(store);
    auto las = open_las(dir.file("road.las"));
    EXPECT_EQ(store->point_count(), spec.points);
    EXPECT_EQ(store_keys(*store, las->header(), false), las_keys(dir.file("road.las")));
    EXPECT_GT(store->tile_count(), 40u);
}

// Halving space never separates 5000 points at one position. Each tile must still hold at most
// 1000 points and have a code of its own, and at least 5000 / 1000 = 5 tiles end at max_depth.
TEST(TileStore, PileOfOnePositionIsCutIntoPartsOfTheLimit)
{
    TempDir dir;
    Cloud cloud;
    for (int i = 0; i < 5000; ++i)
        cloud.points.push_back(make_point(100, 100, 100));
    for (int i = 0; i < 50; ++i)
        cloud.points.push_back(make_point(i * 40, 3000 - i * 20, i));
    write_las(dir.file("pile.las"), cloud);
    TileStoreOptions options;
    options.tile_limit = 1000;
    auto store = build_store(dir.file("pile.las"), dir.file("pile.tiles"), options);
    ASSERT_TRUE(store);
    std::set<uint64_t> codes;
    int deepest = 0;
    for (size_t t = 0; t < store->tile_count(); ++t) {
        const StoreTile &tile = store->tile(t);
        EXPECT_LE(tile.count, options.tile_limit);
        EXPECT_TRUE(codes.insert(tile.code).second) << "tiles share a code";
        deepest += tile_depth(tile) == options.max_depth;
    }
    EXPECT_GE(deepest, 5);
    EXPECT_EQ(store->point_count(), cloud.points.size());
}

TEST(TileStore, ColourOf8BitFilesIsKeptAnd16BitColourIsShifted)
{
    TempDir dir;
    // Each colour is written once as 8-bit and once times 257; for example, 200 becomes 51400.
    // Both must read back as 200, which the wide case meets by a shift of 8 bits: 51400 >> 8 =
    // 200, and 65535 >> 8 = 255.
    for (bool wide : {false, true}) {
        Cloud cloud;
        cloud.format = 2;
        const uint16_t colours[3][3] = {{200, 100, 50}, {255, 0, 1}, {7, 8, 9}};
        for (int i = 0; i < 3; ++i) {
            LasPoint p = make_point(i, i, i);
            p.red = uint16_t(colours[i][0] * (wide ? 257 : 1));
            p.green = uint16_t(colours[i][1] * (wide ? 257 : 1));
            p.blue = uint16_t(colours[i][2] * (wide ? 257 : 1));
            cloud.points.push_back(p);
        }
        write_las(dir.file("colour.las"), cloud);
        auto store = build_store(dir.file("colour.las"), dir.file("colour.tiles"));
        ASSERT_TRUE(store);
        for (const velmo_point_t &p : tile_points(*store, 0)) {
            // Point i was made at (i, i, i) steps, so i is recovered from x and indexes the colour
            // table.
            int i = int(std::llround((p.x - cloud.offset[0]) / cloud.scale));
            EXPECT_EQ(p.x, double(i) * cloud.scale + cloud.offset[0]); // the LAS reader's arithmetic, to the bit
            EXPECT_EQ(p.z, double(i) * cloud.scale + cloud.offset[2]);
            EXPECT_EQ(p.u + p.v + p.w + p.gps_time + p.return_number + p.point_source_id, 0);
            EXPECT_EQ(p.red, colours[i][0]) << wide;
            EXPECT_EQ(p.green, colours[i][1]) << wide;
            EXPECT_EQ(p.blue, colours[i][2]) << wide;
        }
    }
}

TEST(TileStore, IntensityIsScaledToTheFileMaximum)
{
    TempDir dir;
    // Intensity becomes raw * 255 / max, in integer arithmetic, where max is the file's largest
    // value. With max 1000, the values 1000, 500 and 0 give 255, 127 and 0. A file whose largest
    // value is 0 gives 0 throughout instead of dividing by zero.
    for (uint16_t max : {uint16_t(0), uint16_t(1000), uint16_t(65535)}) {
        Cloud cloud;
        cloud.format = 0;
        const uint16_t raw[3] = {max, uint16_t(max / 2), 0};
        for (int i = 0; i < 3; ++i) {
            LasPoint p = make_point(i, 0, 0);
            p.intensity = raw[i];
            cloud.points.push_back(p);
        }
        write_las(dir.file("i.las"), cloud);
        auto store = build_store(dir.file("i.las"), dir.file("i.tiles"));
        ASSERT_TRUE(store);
        for (const velmo_point_t &p : tile_points(*store, 0)) {
            int i = int(std::llround((p.x - cloud.offset[0]) / cloud.scale));
            EXPECT_EQ(p.intensity, max ? raw[i] * 255 / max : 0) << max;
            EXPECT_EQ(p.red + p.green + p.blue, 0); // format 0 has no colour
        }
    }
}

// A good store is damaged in ten ways: emptied, cut, lengthened, a directory bit flipped, the
// magic changed, another version, overlapping tiles under a fresh checksum, and a first or last
// point zeroed. Each must be refused with an error, and so must a missing file; a byte copy of the
// good file opens.
TEST(TileStore, DamagedStoresAreRefused)
{
    TempDir dir;
    Cloud cloud = random_cloud(3000, 3);
    write_las(dir.file("a.las"), cloud);
    TileStoreOptions options;
    options.tile_limit = 500;
    ASSERT_TRUE(build_store(dir.file("a.las"), dir.file("a.tiles"), options));
    const std::string good = read_bytes(dir.file("a.tiles"));
    tile_format::Header header;
    // The header struct is filled straight from the file's first bytes. Its offsets place the
    // directory and the points for the patches below.
    std::memcpy(&header, good.data(), sizeof header);
    ASSERT_GT(header.tile_count, 2u);

    auto patched = [&](size_t at, const void *bytes, size_t size) {
        std::string s = good;
        std::memcpy(&s[at], bytes, size);
        return s;
    };
    // A directory that passes its checksum but whose tiles overlap.
    std::string overlapping = good;
    {
        // The second tile is made to start one point early, so it shares a point with the first.
        // The checksum is recomputed over the patched directory, so only an overlap check can
        // refuse it.
        StoreTile *tiles = reinterpret_cast<StoreTile *>(&overlapping[header.directory_offset]);
        tiles[1].first -= 1;
        tile_format::Header h = header;
        h.checksum = tile_format::checksum(h, tiles, h.tile_count);
        std::memcpy(&overlapping[0], &h, sizeof h);
    }
    const uint32_t other_version = tile_format::kVersion + 1;
    // A single bit of a directory byte is flipped, leaving the stored checksum stale.
    const char flip = char(good[header.directory_offset + 10] ^ 0x20);
    // Points that never reached the disk read back as zeros.
    const StoreTile *first_tiles = reinterpret_cast<const StoreTile *>(&good[header.directory_offset]);
    const std::string zeros(sizeof(tile_point_t), '\0');
    // The byte offset of the second tile's last point is the start of the points area plus (first
    // + count - 1) records.
    const size_t last_point = header.points_offset + (first_tiles[1].first + first_tiles[1].count - 1) * sizeof(tile_point_t);
    const std::map<std::string, std::string> damaged = {
        {"empty", ""},
        {"half header", good.substr(0, 100)},
        {"truncated", good.substr(0, good.size() - 1)},
        {"longer", good + "x"},
        {"directory byte", patched(header.directory_offset + 10, &flip, 1)},
        {"magic", patched(0, "LASF", 4)},
        {"version", patched(offsetof(tile_format::Header, version), &other_version, 4)},
        {"overlapping tiles", overlapping},
        {"zeroed first point", patched(header.points_offset, zeros.data(), zeros.size())},
        {"zeroed last point of a tile", patched(last_point, zeros.data(), zeros.size())},
    };
    for (const auto &[name, bytes] : damaged) {
        write_bytes(dir.file("bad.tiles"), bytes);
        std::string error;
        EXPECT_FALSE(TileStore::open(dir.file("bad.tiles"), &error)) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
    std::string error;
    EXPECT_FALSE(TileStore::open(dir.file("missing.tiles"), &error));
    write_bytes(dir.file("copy.tiles"), good);
    EXPECT_TRUE(TileStore::open(dir.file("copy.tiles"), &error)) << error;
}

// Building into a folder that does not exist must fail with an error and create no part of the
// path.
TEST(TileStore, BuildIntoMissingFolderFailsCleanly)
{
    TempDir dir;
    write_las(dir.file("a.las"), random_cloud(100, 1));
    auto las = open_las(dir.file("a.las"));
    std::string error;
    EXPECT_FALSE(TileStore::build(*las, dir.file("no/such/folder/a.tiles"), Progress(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(dir.file("no")));
}

// A LAS file with no points gives a store that opens with no points and no tiles, rather than one
// that is refused.
TEST(TileStore, EmptyLasFileGivesAnEmptyStore)
{
    TempDir dir;
    write_las(dir.file("empty.las"), Cloud());
    auto store = build_store(dir.file("empty.las"), dir.file("empty.tiles"));
    ASSERT_TRUE(store);
    EXPECT_EQ(store->point_count(), 0u);
    EXPECT_EQ(store->tile_count(), 0u);
}

// Every shared sample file, at least four of them, must keep the header's point count and each
// point's position and classification. All colours and intensities must come out within 0 to 255.
TEST(TileStore, SharedLasFilesImportWithTheirHeaderCounts)
{
    TempDir dir;
    int files = 0;
    for (const fs::path sample_path : las_samples()) {
        ++files;
        const std::string las_path = sample_path.string();
        auto las = open_las(las_path);
        ASSERT_TRUE(las) << las_path;
        TileStoreOptions options;
        options.tile_limit = 2000;
        auto store = build_store(las_path, dir.file("shared.tiles"), options);
        ASSERT_TRUE(store) << las_path;
        EXPECT_EQ(store->point_count(), las->point_count()) << las_path;
        EXPECT_EQ(store_keys(*store, las->header(), false), las_keys(las_path)) << las_path;
        for (size_t t = 0; t < store->tile_count(); ++t)
            for (const velmo_point_t &p : tile_points(*store, t))
                ASSERT_TRUE(p.red <= 255 && p.green <= 255 && p.blue <= 255 && p.intensity <= 255) << las_path;
    }
    EXPECT_GE(files, 4);
}

// Eight threads keep decoding every tile of one open store while a 300,000-point build of another
// file runs on this thread. Each round must give the sum computed before, and the new store must
// open afterwards.
TEST(TileStore, TilesDecodeOnManyThreadsWhileAnotherCloudImports)
{
    TempDir dir;
    write_las(dir.file("a.las"), random_cloud(30000, 11));
    TileStoreOptions options;
    options.tile_limit = 1000;
    auto store = build_store(dir.file("a.las"), dir.file("a.tiles"), options);
    ASSERT_TRUE(store);
    lasgen::CorridorSpec spec;
    spec.points = 300000;
    std::string error;
    ASSERT_TRUE(lasgen::write_corridor(spec, dir.file("b.las"), &error)) << error;

    auto sum_of_tiles = [&]() {
        double sum = 0;
        velmo_point_t p;
        for (size_t t = 0; t < store->tile_count(); ++t) {
            const StoreTile &tile = store->tile(t);
            for (uint32_t i = 0; i < tile.count; ++i) {
                store->decode(store->points()[tile.first + i], &p);
                sum += p.x - tile.box[0] + p.z + p.intensity + p.red;
            }
        }
        return sum;
    };
    const double expected = sum_of_tiles();
    std::atomic<bool> importing{true};
    std::atomic<int> mismatches{0}, rounds{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 8; ++r)
        readers.emplace_back([&]() {
            // The do-while makes each reader finish at least one round even if the build ends
            // first, which is what rounds >= 8 relies on.
            do {
                mismatches += sum_of_tiles() != expected;
                ++rounds;
            } while (importing);
        });
    auto las = open_las(dir.file("b.las"));
    bool built = TileStore::build(*las, dir.file("b.tiles"), Progress(), &error, options);
    importing = false;
    for (std::thread &t : readers)
        t.join();
    EXPECT_TRUE(built) << error;
    EXPECT_EQ(mismatches, 0);
    EXPECT_GE(rounds, 8);
    EXPECT_TRUE(TileStore::open(dir.file("b.tiles"), &error)) << error;
}

// Scratch records hold a point's place in its tile in 24 bits a side: tiles
// wider than that (a sparse cloud tens of kilometres across at millimetres)
// must still come back whole, with or without the quadtree.
TEST(TileStore, CloudWiderThanScratchRecordsReachKeepsEveryPoint)
{
    TempDir dir;
    Cloud cloud;
    // x steps 10007 mm apart, so 2999 * 10007 steps is about 30 km, more than 2^24 = 16,777,216
    // millimetre steps. y wraps below 20,000,000 steps, that is 20 km.
    cloud.scale = 0.001;
    for (int32_t i = 0; i < 3000; ++i)
        cloud.points.push_back(make_point(i * 10007, (i * 7919) % 20000000, i % 500));
    write_las(dir.file("wide.las"), cloud);
    auto las = open_las(dir.file("wide.las"));
    const auto expected = las_keys(dir.file("wide.las"));
    struct Cut {
        uint32_t limit;
        int depth;
    };
    // The cuts cover one unsplit tile (limit 300,000), depth limits of 1 and 0 with a 500-point
    // limit, and full splitting at 200 points. Each must give back the file's keys.
    for (Cut cut : {Cut{300000, 11}, Cut{500, 1}, Cut{500, 0}, Cut{200, 11}}) {
        TileStoreOptions options;
        options.tile_limit = cut.limit;
        options.max_depth = cut.depth;
        auto store = build_store(dir.file("wide.las"), dir.file("wide.tiles"), options);
        ASSERT_TRUE(store) << cut.limit << " " << cut.depth;
        EXPECT_EQ(store_keys(*store, las->header(), false), expected) << cut.limit << " " << cut.depth;
    }
}
