#pragma once
// Inside the physics layer: a grid of 2 m columns over the ground plane that hands a short ray
// the few colliders whose boxes stand in the columns it crosses, nearest columns first. A
// horde's thousands of limbs fill Bullet's tree so densely that a 2 m ray spent most of its
// time walking it; here it looks at two or three columns. Colliders much wider than a column
// (floors, walls) are kept aside and offered to every ray. Each column keeps, beside every
// item, the ground plan of the box the item was filed by (its own box and some room to spare),
// so a ray passes by the items it cannot meet without reading them: in a crowd most of a
// short ray's candidates stand beside it, and each item read is a trip to memory. A column
// keeps its items four to a block, their ground plans side by side, and a ray tests the four at
// once: a gathered horde's columns hold a dozen or two each. Moving within its filed box costs
// an item a comparison; columns are made as items reach them and kept (no allocation once a
// level has been walked over).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/base/Math.h"

namespace vr {

// Where an item is filed: each item carries one, as its member `gridPlace`.
struct RayGridPlace {
    int x0 = 0, z0 = 0, x1 = -1, z1 = -1;
    bool filed = false, aside = false;
    bool far = false;  // out past the columns: filed again whenever it moves
    Vec3 min{0}, max{0};  // the box it is filed by
};

// A segment from `origin` along unit `direction`, ready to be tested against many boxes.
struct GridSegment {
    Vec3 origin, inverse;
    bool along[3];  // the direction has a component on this axis

    [[gnu::always_inline]] GridSegment(const Vec3& o, const Vec3& direction) : origin(o) {
        for (int i = 0; i < 3; ++i) {
            along[i] = !(std::abs(direction[i]) < 1e-12f);
            inverse[i] = along[i] ? 1.0f / direction[i] : 0.0f;
        }
    }

    // Whether the segment's first `length` metres meet the box (true when a value is not
    // finite: such a box is never passed over).
    bool Meets(const Vec3& min, const Vec3& max, float length) const {
        float enter = 0, leave = length;
        for (int i = 0; i < 3; ++i) {
            if (!along[i]) {
                if (origin[i] < min[i] || origin[i] > max[i]) return false;
                continue;
            }
            float a = (min[i] - origin[i]) * inverse[i], b = (max[i] - origin[i]) * inverse[i];
            if (a > b) std::swap(a, b);
            if (a > enter) enter = a;
            if (b < leave) leave = b;
            if (enter > leave) return false;
        }
        return true;
    }

    // Meets with the ground plan [minX, maxX] x [minZ, maxZ] alone, written out for the walk of
    // a column, which tests every item there: a crowded column holds dozens.
    [[gnu::always_inline]] bool MeetsPlan(float minX, float minZ, float maxX, float maxZ, float length) const {
        float enter = 0, leave = length;
        // One axis: narrows [enter, leave] to where the segment is between lo and hi.
        const auto slab = [&](bool moves, float from, float inv, float lo, float hi) __attribute__((always_inline)) {
            if (!moves) return !(from < lo || from > hi);
            const float a = (lo - from) * inv, b = (hi - from) * inv;
            enter = std::max(enter, std::min(a, b));
            leave = std::min(leave, std::max(a, b));
            return true;
        };
        return slab(along[0], origin.x, inverse.x, minX, maxX) && slab(along[2], origin.z, inverse.z, minZ, maxZ) && enter <= leave;
    }

    // MeetsPlan for four ground plans at once (lane i of each array is one plan): bit i of the
    // result is MeetsPlan of plan i. Every lane takes the same steps as MeetsPlan, so each
    // answer is the same.
    unsigned MeetsPlans(const float* minX, const float* minZ, const float* maxX, const float* maxZ, float length) const {
#if defined(__SSE2__)
        __m128 enter = _mm_setzero_ps(), leave = _mm_set1_ps(length);
        __m128 inside = _mm_castsi128_ps(_mm_set1_epi32(-1));
        const auto slab = [&](bool moves, float from, float inv, const float* lo, const float* hi) {
            const __m128 f = _mm_set1_ps(from), l = _mm_load_ps(lo), h = _mm_load_ps(hi);
            if (!moves) {
                inside = _mm_and_ps(inside, _mm_and_ps(_mm_cmpge_ps(f, l), _mm_cmple_ps(f, h)));
                return;
            }
            const __m128 i = _mm_set1_ps(inv);
            const __m128 a = _mm_mul_ps(_mm_sub_ps(l, f), i), b = _mm_mul_ps(_mm_sub_ps(h, f), i);
            enter = _mm_max_ps(enter, _mm_min_ps(a, b));
            leave = _mm_min_ps(leave, _mm_max_ps(a, b));
        };
        slab(along[0], origin.x, inverse.x, minX, maxX);
        slab(along[2], origin.z, inverse.z, minZ, maxZ);
        return static_cast<unsigned>(_mm_movemask_ps(_mm_and_ps(inside, _mm_cmple_ps(enter, leave))));
#else
        unsigned meets = 0;
        for (int i = 0; i < 4; ++i)
            if (MeetsPlan(minX[i], minZ[i], maxX[i], maxZ[i], length)) meets |= 1u << i;
        return meets;
#endif
    }
};

template <typename Item>
class RayGrid {
public:
    static constexpr float kCell = 2;
    static constexpr uint32_t kAnyTag = ~0u;
    static constexpr int kWidest = 8;  // columns across beyond which a collider is kept aside
    using Place = RayGridPlace;

    // Files `item` by its world box [min, max] (again, after it moved): by that box and `spare`
    // metres round it, unless the box is still inside the one it is filed by. `tag`: bits a walk
    // may pass it by for without reading it (see Walk); kept by Retag while it stays filed.
    void Put(Item* item, Place& place, const Vec3& min, const Vec3& max, float spare = 0, uint32_t tag = kAnyTag) {
        if (place.filed && !place.far && min.x >= place.min.x && min.y >= place.min.y && min.z >= place.min.z &&
            max.x <= place.max.x && max.y <= place.max.y && max.z <= place.max.z)
            return;
        File(item, place, min, max, spare, tag);
    }

    // The tag of a filed item (see Put), wherever it is filed.
    void Retag(const Item* item, const Place& place, uint32_t tag) {
        if (!place.filed) return;
        if (place.aside) {
            for (Entry& e : aside_)
                if (e.item == item) e.tag = tag;
            return;
        }
        for (int z = place.z0; z <= place.z1; ++z)
            for (int x = place.x0; x <= place.x1; ++x) MakeCell(x, z).Retag(item, tag);
    }

    void Remove(Item* item, Place& place) {
        if (!place.filed) return;
        if (place.aside) {
            Erase(aside_, item);
        } else {
            for (int z = place.z0; z <= place.z1; ++z)
                for (int x = place.x0; x <= place.x1; ++x) MakeCell(x, z).Erase(item);
        }
        place.filed = false;
    }

    // Offers `visit(item, reach)` every item whose filed box's ground plan meets the segment
    // from `origin` along unit `direction` for `length` metres, and whose tag shares a bit with
    // `tags`: those kept aside, then the columns the segment crosses in order. `visit` returns
    // how far the ray still needs to look (its nearest hit so far); columns that begin beyond it
    // are not opened, boxes beyond it not offered. Each item is offered once, and only the items
    // offered are read.
    template <typename Visit>
    void Walk(const Vec3& origin, const Vec3& direction, float length, Visit&& visit, uint32_t tags = kAnyTag) {
        Walk(GridSegment(origin, direction), direction, length, visit, tags);
    }
    // Walk for a segment made already (GridSegment(origin, direction)).
    template <typename Visit>
    void Walk(const GridSegment& segment, const Vec3& direction, float length, Visit&& visit, uint32_t tags = kAnyTag) {
        const Vec3& origin = segment.origin;
        float reach = length;
        for (const Entry& e : aside_)
            if ((e.tag & tags) && e.Meets(segment, reach)) reach = visit(e.item, reach);
        // Out there every box the segment can meet is out past kFar too, so kept aside.
        if (!(std::abs(origin.x) <= kFar + length && std::abs(origin.z) <= kFar + length)) return;
        Columns columns(origin, direction);
        // The first few columns' lists are fetched at once, before the first is read: a short
        // ray then waits for memory about once, not once a column.
        constexpr int kAhead = 4;
        size_t ahead[kAhead];
        int fetched = 0;
        for (Columns scout = columns; fetched < kAhead && scout.entered <= reach; scout.Next())
            if (Indexed(scout.x, scout.z, ahead[fetched])) __builtin_prefetch(&index_[ahead[fetched++]]);
        for (int i = 0; i < fetched; ++i)
            if (const Cell& cell = index_[ahead[i]]; !cell.empty()) __builtin_prefetch(cell.blocks.data());
        // The walk steps one column along x or z at a time, never back, so the columns it
        // crosses of an item's block of columns follow each other: an item filed in the column
        // before was looked at there. (Its box, missed at that reach, is missed at every
        // shorter one.)
        int lastX = columns.x + kWidest, lastZ = columns.z;  // in no block of columns that holds the first
        while (columns.entered <= reach) {
            const int x = columns.x, z = columns.z;
            if (const Cell* cell = FindCell(x, z)) {
                const int dx = lastX - x, dz = lastZ - z;
                for (size_t b = 0, left = cell->size; left > 0; ++b, left -= std::min<size_t>(left, 4)) {
                    const Block& k = cell->blocks[b];
                    // The four plans are tested at the reach the block began with; one met there
                    // is tested again (as it would have been on its own) once a nearer hit
                    // shortened the reach.
                    const float tested = reach;
                    // The tags (in the block's other cache line) are read only once a plan met.
                    unsigned meets = segment.MeetsPlans(k.minX, k.minZ, k.maxX, k.maxZ, reach) & LanesOf(left);
                    if (meets) meets &= k.Tagged(tags);
                    for (; meets; meets &= meets - 1) {
                        const int i = __builtin_ctz(meets);
                        if (dx >= k.west[i] && dx <= k.east[i] && dz >= k.south[i] && dz <= k.north[i]) continue;
                        if (reach != tested && !segment.MeetsPlan(k.minX[i], k.minZ[i], k.maxX[i], k.maxZ[i], reach)) continue;
                        reach = visit(k.item[i], reach);
                    }
                }
            }
            lastX = x;
            lastZ = z;
            columns.Next();
        }
    }

    // Fetches, ahead of a walk from `origin`, the record of the column it begins in
    // (FetchColumn) and then, once that has arrived, the column's items (FetchColumnItems): a
    // ray that does other work between the two and the walk waits for memory less.
    void FetchColumn(const Vec3& origin) const {
        if (size_t at; Near(origin.x) && Near(origin.z) && Indexed(Column(origin.x), Column(origin.z), at))
            __builtin_prefetch(&index_[at]);
    }
    void FetchColumnItems(const Vec3& origin) const {
        if (size_t at; Near(origin.x) && Near(origin.z) && Indexed(Column(origin.x), Column(origin.z), at))
            if (const Cell& cell = index_[at]; !cell.empty()) __builtin_prefetch(cell.blocks.data());
    }

    // Offers `visit(item)` every item whose filed box's ground plan meets that of the world box
    // [min, max] (those kept aside too), each once. False, offering nothing, when the box spans more than `maxColumns`
    // columns or lies out past the columns: the caller then looks at its items another way.
    template <typename Visit>
    bool VisitArea(const Vec3& min, const Vec3& max, int maxColumns, Visit&& visit) {
        if (!(Near(min.x) && Near(min.z) && Near(max.x) && Near(max.z))) return false;
        const int x0 = Column(min.x), z0 = Column(min.z), x1 = Column(max.x), z1 = Column(max.z);
        if (static_cast<int64_t>(x1 - x0 + 1) * (z1 - z0 + 1) > maxColumns) return false;
        auto meets = [&](const Entry& e) { return !(e.maxX < min.x || e.maxZ < min.z || max.x < e.minX || max.z < e.minZ); };
        for (const Entry& e : aside_)
            if (meets(e)) visit(e.item);
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x)
                if (const Cell* cell = FindCell(x, z))
                    for (size_t i = 0; i < cell->size; ++i) {
                        const Block& k = cell->blocks[i / 4];
                        const size_t l = i % 4;
                        // Offered in the first column of the area that it is filed in. (The plan,
                        // in the block's first cache line, is looked at first.)
                        if (!(k.maxX[l] < min.x || k.maxZ[l] < min.z || max.x < k.minX[l] || max.z < k.minZ[l]) &&
                            x == std::max(x0, x + k.west[l]) && z == std::max(z0, z + k.south[l]))
                            visit(k.item[l]);
                    }
        return true;
    }

private:
    // Put, once the item is to be filed anew: out of line, so that the callers' loops hold only
    // the test above.
    [[gnu::noinline]] void File(Item* item, Place& place, const Vec3& min, const Vec3& max, float spare, uint32_t tag) {
        Vec3 lo = min - spare, hi = max + spare;
        // A box out past kFar (a body flung off the level, or a position gone non-finite) has no
        // column an int can name: it is kept aside with the wide ones, met by every ray.
        const bool far = !(Near(lo.x) && Near(lo.z) && Near(hi.x) && Near(hi.z) && std::isfinite(lo.y) && std::isfinite(hi.y));
        if (far) {
            lo = Vec3(-std::numeric_limits<float>::max());
            hi = Vec3(std::numeric_limits<float>::max());
        }
        const int x0 = far ? 0 : Column(lo.x), z0 = far ? 0 : Column(lo.z);
        const int x1 = far ? -1 : Column(hi.x), z1 = far ? -1 : Column(hi.z);
        const bool aside = far || x1 - x0 >= kWidest || z1 - z0 >= kWidest;
        // Filed in the same columns again (a walking enemy's box mostly is): each column's entry
        // is taken out and put at the end in one go, which leaves every list as a removal and a
        // new entry would.
        const bool same = place.filed && place.aside == aside &&
                          (aside || (place.x0 == x0 && place.z0 == z0 && place.x1 == x1 && place.z1 == z1));
        if (!same) Remove(item, place);
        place = Place{x0, z0, x1, z1, true, aside, far, lo, hi};
        if (aside) {
            const Entry e{item, lo.x, lo.z, hi.x, hi.z, 0, 0, 0, 0, tag};
            if (same)
                Refile(aside_, e);
            else
                aside_.push_back(e);
            return;
        }
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) {
                const Entry e{item, lo.x, lo.z, hi.x, hi.z, static_cast<int8_t>(x0 - x), static_cast<int8_t>(z0 - z),
                              static_cast<int8_t>(x1 - x), static_cast<int8_t>(z1 - z), tag};
                if (same)
                    MakeCell(x, z).Refile(e);
                else
                    MakeCell(x, z).push_back(e);
            }
    }

    // The columns a segment crosses, one after another: `entered` is how far along the segment
    // the column (x, z) begins.
    struct Columns {
        int x, z, stepX, stepZ;
        float nextX, nextZ, deltaX, deltaZ;
        float entered = 0;

        [[gnu::always_inline]] Columns(const Vec3& origin, const Vec3& direction)
            : x(Column(origin.x)), z(Column(origin.z)), stepX(direction.x > 0 ? 1 : -1), stepZ(direction.z > 0 ? 1 : -1) {
            auto firstCrossing = [](float o, float d, int column) {
                if (std::abs(d) < 1e-9f) return 1e30f;
                const float edge = (d > 0 ? column + 1 : column) * kCell;
                return (edge - o) / d;
            };
            nextX = firstCrossing(origin.x, direction.x, x);
            nextZ = firstCrossing(origin.z, direction.z, z);
            deltaX = std::abs(direction.x) < 1e-9f ? 1e30f : kCell / std::abs(direction.x);
            deltaZ = std::abs(direction.z) < 1e-9f ? 1e30f : kCell / std::abs(direction.z);
        }
        [[gnu::always_inline]] void Next() {
            if (nextX < nextZ) {
                entered = nextX;
                nextX += deltaX;
                x += stepX;
            } else {
                entered = nextZ;
                nextZ += deltaZ;
                z += stepZ;
            }
        }
    };

    // 32 bytes: two to a cache line.
    struct Entry {
        Item* item;
        float minX, minZ, maxX, maxZ;  // the ground plan of the box it is filed by
        // The block of columns it is filed in, from this column (none for one kept aside).
        int8_t west = 0, south = 0, east = 0, north = 0;
        uint32_t tag = kAnyTag;

        [[gnu::always_inline]] bool Meets(const GridSegment& segment, float reach) const {
            return segment.MeetsPlan(minX, minZ, maxX, maxZ, reach);
        }
    };

    // Four entries of a column, field by field (lane i of each array is one entry): the ground
    // plans in one cache line, what a walk reads of the lanes they met in the other.
    struct alignas(64) Block {
        float minX[4], minZ[4], maxX[4], maxZ[4];
        uint32_t tag[4];
        Item* item[4];
        int8_t west[4], south[4], east[4], north[4];

        // Bit i set when lane i's tag shares a bit with `tags`.
        unsigned Tagged(uint32_t tags) const {
#if defined(__SSE2__)
            const __m128i t = _mm_and_si128(_mm_load_si128(reinterpret_cast<const __m128i*>(tag)), _mm_set1_epi32(static_cast<int>(tags)));
            return ~static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(t, _mm_setzero_si128())))) & 0xfu;
#else
            unsigned lanes = 0;
            for (int i = 0; i < 4; ++i)
                if (tag[i] & tags) lanes |= 1u << i;
            return lanes;
#endif
        }
    };

    // A column's entries in the order they were filed, as a list of Entry would keep them (an
    // entry taken out is replaced by the last one).
    struct Cell {
        std::vector<Block> blocks;
        size_t size = 0;

        bool empty() const { return size == 0; }
        Entry at(size_t i) const {
            const Block& k = blocks[i / 4];
            const size_t l = i % 4;
            return Entry{k.item[l], k.minX[l], k.minZ[l], k.maxX[l], k.maxZ[l], k.west[l], k.south[l], k.east[l], k.north[l], k.tag[l]};
        }
        void Set(size_t i, const Entry& e) {
            Block& k = blocks[i / 4];
            const size_t l = i % 4;
            k.item[l] = e.item;
            k.minX[l] = e.minX;
            k.minZ[l] = e.minZ;
            k.maxX[l] = e.maxX;
            k.maxZ[l] = e.maxZ;
            k.west[l] = e.west;
            k.south[l] = e.south;
            k.east[l] = e.east;
            k.north[l] = e.north;
            k.tag[l] = e.tag;
        }
        void push_back(const Entry& e) {
            if (size % 4 == 0) blocks.emplace_back();
            Set(size++, e);
        }
        void Retag(const Item* item, uint32_t tag) {
            for (size_t i = 0; i < size; ++i)
                if (blocks[i / 4].item[i % 4] == item) {
                    blocks[i / 4].tag[i % 4] = tag;
                    return;
                }
        }
        void Erase(const Item* item) {
            for (size_t i = 0; i < size; ++i)
                if (blocks[i / 4].item[i % 4] == item) {
                    Set(i, at(size - 1));
                    if (--size % 4 == 0) blocks.pop_back();
                    return;
                }
        }
        // Erase(e.item), then push_back(e).
        void Refile(const Entry& e) {
            for (size_t i = 0; i < size; ++i)
                if (blocks[i / 4].item[i % 4] == e.item) {
                    Set(i, at(size - 1));
                    Set(size - 1, e);
                    return;
                }
            push_back(e);
        }
    };

    // Bit i set for each of the first `count` lanes of a block (all four from four on).
    static unsigned LanesOf(size_t count) { return count >= 4 ? 0xfu : (1u << count) - 1; }

    // The columns of the area walked so far lie side by side in index_ (a level's few thousand
    // columns, found without a hash, a ray's neighbouring columns often in one cache line);
    // columns far outside it (a body flung away) in cells_.
    static constexpr int64_t kMaxIndexed = 1 << 20;
    static constexpr int kIndexMargin = 16;  // columns added round the area when it grows

    bool Indexed(int x, int z, size_t& at) const {
        const int64_t ix = static_cast<int64_t>(x) - indexX_, iz = static_cast<int64_t>(z) - indexZ_;
        if (ix < 0 || iz < 0 || ix >= indexWidth_ || iz >= indexDepth_) return false;
        at = static_cast<size_t>(iz * indexWidth_ + ix);
        return true;
    }

    const Cell* FindCell(int x, int z) const {
        if (size_t at; Indexed(x, z, at)) return &index_[at];
        const auto it = cells_.find(Key(x, z));
        return it == cells_.end() ? nullptr : &it->second;
    }

    Cell& MakeCell(int x, int z) {
        size_t at;
        if (Indexed(x, z, at)) return index_[at];
        if (const auto it = cells_.find(Key(x, z)); it != cells_.end()) return it->second;
        GrowIndex(x, z);
        if (Indexed(x, z, at)) return index_[at];
        return cells_[Key(x, z)];
    }

    // Widens the index to take in column (x, z), unless it would grow past kMaxIndexed; the
    // columns it now covers move into it.
    void GrowIndex(int x, int z) {
        int64_t x0 = x - kIndexMargin, z0 = z - kIndexMargin, x1 = x + kIndexMargin, z1 = z + kIndexMargin;
        if (indexWidth_ > 0) {
            x0 = std::min<int64_t>(x0, indexX_);
            z0 = std::min<int64_t>(z0, indexZ_);
            x1 = std::max<int64_t>(x1, indexX_ + indexWidth_ - 1);
            z1 = std::max<int64_t>(z1, indexZ_ + indexDepth_ - 1);
        }
        const int64_t width = x1 - x0 + 1, depth = z1 - z0 + 1;
        if (width * depth > kMaxIndexed) return;
        std::vector<Cell> grown(static_cast<size_t>(width * depth));
        for (int64_t iz = 0; iz < indexDepth_; ++iz)
            for (int64_t ix = 0; ix < indexWidth_; ++ix)
                grown[static_cast<size_t>((iz + indexZ_ - z0) * width + (ix + indexX_ - x0))] =
                    std::move(index_[static_cast<size_t>(iz * indexWidth_ + ix)]);
        for (auto it = cells_.begin(); it != cells_.end();) {
            const int64_t ix = static_cast<int32_t>(it->first >> 32) - x0, iz = static_cast<int32_t>(it->first & 0xffffffffu) - z0;
            if (ix >= 0 && iz >= 0 && ix < width && iz < depth) {
                grown[static_cast<size_t>(iz * width + ix)] = std::move(it->second);
                it = cells_.erase(it);
            } else {
                ++it;
            }
        }
        index_ = std::move(grown);
        indexX_ = x0;
        indexZ_ = z0;
        indexWidth_ = width;
        indexDepth_ = depth;
    }

    static constexpr float kFar = 1e6f;  // metres from the origin that columns cover
    static bool Near(float v) { return std::abs(v) <= kFar; }  // false for NaN too
    static int Column(float v) { return static_cast<int>(std::floor(v / kCell)); }
    static uint64_t Key(int x, int z) { return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(z); }
    static void Refile(std::vector<Entry>& list, const Entry& e) {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].item == e.item) {
                list[i] = list.back();
                list.back() = e;
                return;
            }
        list.push_back(e);
    }
    static void Erase(std::vector<Entry>& list, Item* item) {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].item == item) {
                list[i] = list.back();
                list.pop_back();
                return;
            }
    }

    std::vector<Cell> index_;  // indexWidth_ x indexDepth_ columns from (indexX_, indexZ_)
    int64_t indexX_ = 0, indexZ_ = 0, indexWidth_ = 0, indexDepth_ = 0;
    std::unordered_map<uint64_t, Cell> cells_;
    std::vector<Entry> aside_;
};

}  // namespace vr
