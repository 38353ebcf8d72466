#include "platform/navigation/NavMeshFile.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#include <fmt/format.h>

#include "platform/navigation/NavMesh.h"
#include "platform/navigation/NavMeshInternal.h"

namespace vr {

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kMagic = 0x4d4e5256;  // "VRNM"
// 2: the content key and a checksum joined the header.
constexpr uint32_t kVersion = 2;
// A baked mesh of the widest level is a few megabytes; 64 MiB stays far above any real one.
constexpr size_t kMaxData = size_t(64) << 20;

struct FileHeader {
    uint32_t magic;
    uint32_t version;
    uint64_t key;
    uint64_t checksum;
    uint32_t size;
    uint32_t reserved;
};
static_assert(sizeof(FileHeader) == kNavMeshFileHeaderBytes);

// A 64-bit fingerprint of bytes, eight at a time (FNV-1a's mixing on words): fast enough to
// check a megabyte of mesh in a fraction of a millisecond.
struct Fingerprint {
    uint64_t h = 14695981039346656037ull;
    void Word(uint64_t w) { h = (h ^ w) * 1099511628211ull; }
    void Bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            uint64_t w;
            std::memcpy(&w, b + i, 8);
            Word(w);
        }
        uint64_t rest = 0;
        if (n > i) std::memcpy(&rest, b + i, n - i);
        Word(rest ^ (static_cast<uint64_t>(n) << 56));
    }
    void Float(float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        Word(u);
    }
};

constexpr uint64_t Align4(uint64_t x) { return (x + 3) & ~uint64_t(3); }

bool Finite(const float* v, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

// Copies one element out of the data: the arrays of a file read into a byte buffer need not be
// aligned for their type.
template <typename T>
T At(const unsigned char* base, uint64_t index) {
    T value;
    std::memcpy(&value, base + index * sizeof(T), sizeof(T));
    return value;
}

}  // namespace

uint64_t NavMeshContentKey(const std::vector<Vec3>& vertices, const std::vector<int>& triangles, const NavMeshSettings& s) {
    Fingerprint f;
    f.Word(kVersion);
    f.Word(DT_NAVMESH_VERSION);
    for (float v : {s.agentRadius, s.agentHeight, s.agentMaxClimb, s.agentMaxSlope, s.cellSize, s.cellHeight}) f.Float(v);
    f.Word(vertices.size());
    f.Bytes(vertices.data(), vertices.size() * sizeof(Vec3));
    f.Word(triangles.size());
    f.Bytes(triangles.data(), triangles.size() * sizeof(int));
    return f.h == 0 ? 1 : f.h;
}

// The check every tile read from a file passes before Detour sees it. Detour trusts
// its tile data completely: addTile lays its arrays out by the counts in the header and writes
// the link free list through them, and queries follow every index stored in the polygons, the
// detail meshes, the bounding-volume tree and the off-mesh connections. A damaged or hostile
// file could make any of those reach past the data, so all of them are checked here.
bool ValidTileData(const unsigned char* data, size_t size, std::string& why) {
    auto fail = [&](std::string reason) {
        why = std::move(reason);
        return false;
    };
    if (size < sizeof(dtMeshHeader)) return fail(fmt::format("{} bytes cannot hold a tile header", size));
    dtMeshHeader h;
    std::memcpy(&h, data, sizeof h);
    if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION)
        return fail("not a tile of this Detour version");

    const int counts[] = {h.polyCount, h.vertCount, h.maxLinkCount, h.detailMeshCount, h.detailVertCount,
                          h.detailTriCount, h.bvNodeCount, h.offMeshConCount, h.offMeshBase};
    for (int c : counts)
        if (c < 0) return fail("a negative count in the tile header");
    if (h.polyCount > kMaxPolysPerTile) return fail(fmt::format("{} polygons, more than the {} a tile may have", h.polyCount, kMaxPolysPerTile));
    // Detour threads its free list of links through the first entry whatever the count.
    if (h.maxLinkCount < 1) return fail("no room for links");

    // The layout addTile assumes, in 64 bits so that no count can wrap it around.
    const uint64_t parts[] = {
        Align4(sizeof(dtMeshHeader)),
        Align4(sizeof(float) * 3 * uint64_t(h.vertCount)),
        Align4(sizeof(dtPoly) * uint64_t(h.polyCount)),
        Align4(sizeof(dtLink) * uint64_t(h.maxLinkCount)),
        Align4(sizeof(dtPolyDetail) * uint64_t(h.detailMeshCount)),
        Align4(sizeof(float) * 3 * uint64_t(h.detailVertCount)),
        Align4(4 * uint64_t(h.detailTriCount)),
        Align4(sizeof(dtBVNode) * uint64_t(h.bvNodeCount)),
        Align4(sizeof(dtOffMeshConnection) * uint64_t(h.offMeshConCount)),
    };
    uint64_t offsets[std::size(parts)];
    uint64_t total = 0;
    for (size_t i = 0; i < std::size(parts); ++i) {
        offsets[i] = total;
        total += parts[i];
    }
    if (total != size) return fail(fmt::format("the header's counts make {} bytes, the tile has {}", total, size));
    const unsigned char* verts = data + offsets[1];
    const unsigned char* polys = data + offsets[2];
    const unsigned char* details = data + offsets[4];
    const unsigned char* detailVerts = data + offsets[5];
    const unsigned char* detailTris = data + offsets[6];
    const unsigned char* nodes = data + offsets[7];
    const unsigned char* offMesh = data + offsets[8];

    // Every number that goes into a query: NaN or an infinity would turn into wild integers
    // where Detour quantises boxes.
    const float headerFloats[] = {h.walkableHeight, h.walkableRadius, h.walkableClimb, h.bmin[0], h.bmin[1], h.bmin[2],
                                  h.bmax[0], h.bmax[1], h.bmax[2], h.bvQuantFactor};
    if (!Finite(headerFloats, std::size(headerFloats))) return fail("a number in the tile header is not finite");
    for (int a = 0; a < 3; ++a)
        if (h.bmin[a] > h.bmax[a]) return fail("the tile's bounds are inside out");
    if (h.bvNodeCount > 0) {
        if (!(h.bvQuantFactor > 0)) return fail("the bounding-volume scale is not positive");
        for (int a = 0; a < 3; ++a)
            if (double(h.bvQuantFactor) * (double(h.bmax[a]) - h.bmin[a]) > 65535.0)
                return fail("the bounding-volume scale does not fit the tile's bounds");
    }
    // Detour squares distances between vertices and query points: beyond kMaxCoordinate they
    // would overflow to infinity, and its search for the nearest edge then finds none.
    auto placeable = [](float v) { return std::abs(v) <= kMaxNavMeshCoordinate; };
    for (uint64_t i = 0; i < 3 * uint64_t(h.vertCount); ++i)
        if (!placeable(At<float>(verts, i))) return fail(fmt::format("vertex {} is not a finite place", i / 3));
    for (uint64_t i = 0; i < 3 * uint64_t(h.detailVertCount); ++i)
        if (!placeable(At<float>(detailVerts, i))) return fail(fmt::format("detail vertex {} is not a finite place", i / 3));

    for (int i = 0; i < h.polyCount; ++i) {
        const auto p = At<dtPoly>(polys, i);
        const int type = p.getType();
        if (type != DT_POLYTYPE_GROUND && type != DT_POLYTYPE_OFFMESH_CONNECTION)
            return fail(fmt::format("polygon {} is of no known kind", i));
        const bool offMeshPoly = type == DT_POLYTYPE_OFFMESH_CONNECTION;
        if (offMeshPoly ? p.vertCount != 2 : (p.vertCount < 3 || p.vertCount > DT_VERTS_PER_POLYGON))
            return fail(fmt::format("polygon {} has {} corners", i, p.vertCount));
        for (int k = 0; k < p.vertCount; ++k) {
            if (p.verts[k] >= h.vertCount) return fail(fmt::format("polygon {} names vertex {} of {}", i, p.verts[k], h.vertCount));
            // An inner neighbour is stored as its index + 1; outer edges carry a flag.
            const unsigned nei = p.neis[k];
            if (nei != 0 && !(nei & DT_EXT_LINK) && nei - 1 >= unsigned(h.polyCount))
                return fail(fmt::format("polygon {} names neighbour {} of {}", i, nei - 1, h.polyCount));
        }
        if (offMeshPoly) continue;
        // Ground polygons have a detail mesh each, found by the polygon's index.
        if (i >= h.detailMeshCount) return fail(fmt::format("polygon {} has no detail mesh", i));
        const auto d = At<dtPolyDetail>(details, i);
        if (uint64_t(d.vertBase) + d.vertCount > uint64_t(h.detailVertCount) ||
            uint64_t(d.triBase) + d.triCount > uint64_t(h.detailTriCount))
            return fail(fmt::format("the detail mesh of polygon {} reaches past its arrays", i));
        // Detour looks for the nearest point on the detail mesh's outline without checking that
        // it found one: a polygon needs a triangle, and one of its edges on the outline.
        bool outline = false;
        for (int t = 0; t < d.triCount; ++t) {
            const unsigned char* tri = detailTris + (uint64_t(d.triBase) + t) * 4;
            for (int k = 0; k < 3; ++k) {
                if (tri[k] >= unsigned(p.vertCount) + d.vertCount)
                    return fail(fmt::format("a detail triangle of polygon {} names corner {}", i, tri[k]));
                if ((tri[3] >> (2 * k)) & DT_DETAIL_EDGE_BOUNDARY) outline = true;
            }
        }
        if (!outline) return fail(fmt::format("the detail mesh of polygon {} has no outline", i));
    }

    for (int i = 0; i < h.bvNodeCount; ++i) {
        const auto n = At<dtBVNode>(nodes, i);
        if (n.i >= 0) {
            if (n.i >= h.polyCount) return fail(fmt::format("bounding-volume node {} names polygon {}", i, n.i));
        } else if (n.i == INT32_MIN || int64_t(i) - n.i > h.bvNodeCount) {
            return fail(fmt::format("bounding-volume node {} skips past the tree", i));
        }
    }

    for (int i = 0; i < h.offMeshConCount; ++i) {
        const auto c = At<dtOffMeshConnection>(offMesh, i);
        if (!Finite(c.pos, 6) || !std::all_of(c.pos, c.pos + 6, placeable) || !std::isfinite(c.rad) || c.rad < 0 ||
            c.rad > kMaxNavMeshCoordinate)
            return fail(fmt::format("off-mesh connection {} has a number that is not finite", i));
        if (c.poly >= h.polyCount || At<dtPoly>(polys, c.poly).getType() != DT_POLYTYPE_OFFMESH_CONNECTION)
            return fail(fmt::format("off-mesh connection {} names polygon {}, not one of its kind", i, c.poly));
    }
    return true;
}

bool WriteNavMeshFile(const fs::path& file, const unsigned char* data, int size, uint64_t key, std::string& error) {
    Fingerprint check;
    check.Bytes(data, size);
    const FileHeader header{kMagic, kVersion, key, check.h, static_cast<uint32_t>(size), 0};
    std::error_code ec;
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    const fs::path temporary = file.string() + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(&header), sizeof header);
        out.write(reinterpret_cast<const char*>(data), size);
        if (!out) {
            error = "it could not be written";
            fs::remove(temporary, ec);
            return false;
        }
    }
    fs::rename(temporary, file, ec);
    if (ec) {
        error = ec.message();
        fs::remove(temporary, ec);
        return false;
    }
    return true;
}

bool ReadNavMeshFile(const fs::path& file, uint64_t expectedKey, unsigned char*& data, int& size, std::string& error) {
    data = nullptr;
    size = 0;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "it cannot be opened";
        return false;
    }
    FileHeader header{};
    in.read(reinterpret_cast<char*>(&header), sizeof header);
    if (!in || header.magic != kMagic) {
        error = "it is not a navigation mesh of this game";
        return false;
    }
    if (header.version != kVersion) {
        error = fmt::format("it is of format {} (this game reads {})", header.version, kVersion);
        return false;
    }
    if (expectedKey && header.key != expectedKey) {
        error = "it was made from other geometry or settings";
        return false;
    }
    // Held to what the file holds before anything is allocated for it.
    std::error_code ec;
    const uintmax_t fileSize = fs::file_size(file, ec);
    if (header.size < sizeof(dtMeshHeader) || header.size > kMaxData) {
        error = fmt::format("it says it holds {} bytes", header.size);
        return false;
    }
    if (ec || fileSize != sizeof header + header.size) {
        error = fmt::format("it says it holds {} bytes of mesh and holds {}", header.size, ec ? 0 : fileSize - std::min<uintmax_t>(fileSize, sizeof header));
        return false;
    }
    auto* buffer = static_cast<unsigned char*>(dtAlloc(header.size, DT_ALLOC_PERM));
    if (!buffer) {
        error = "there is no memory for it";
        return false;
    }
    in.read(reinterpret_cast<char*>(buffer), header.size);
    Fingerprint check;
    if (in) check.Bytes(buffer, header.size);
    if (!in || check.h != header.checksum) {
        dtFree(buffer);
        error = in ? "it is damaged (its checksum does not match)" : "it is cut short";
        return false;
    }
    if (!ValidTileData(buffer, header.size, error)) {
        dtFree(buffer);
        return false;
    }
    data = buffer;
    size = static_cast<int>(header.size);
    return true;
}

fs::path NavMeshCacheFile(const fs::path& dataDir, uint64_t key) {
    return dataDir / "navmesh-cache" / fmt::format("{:016x}.navmesh", key);
}

void PruneNavMeshCache(const fs::path& file, size_t keep) {
    std::error_code ec;
    std::vector<std::pair<fs::file_time_type, fs::path>> files;
    for (const auto& entry : fs::directory_iterator(file.parent_path(), ec))
        if (entry.path().extension() == ".navmesh") files.emplace_back(entry.last_write_time(ec), entry.path());
    if (files.size() <= keep) return;
    std::sort(files.begin(), files.end());
    for (size_t i = 0; i + keep < files.size(); ++i) fs::remove(files[i].second, ec);
}

}  // namespace vr
