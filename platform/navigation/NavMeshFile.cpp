#include "platform/navigation/NavMeshFile.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#include <fmt/format.h>

#include "platform/navigation/NavMesh.h"

namespace vr {

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kMagic = 0x4d4e5256;  // "VRNM"
// 2: the content key and a checksum joined the header.
constexpr uint32_t kVersion = 2;
constexpr size_t kMaxData = size_t(1) << 30;

struct FileHeader {
    uint32_t magic;
    uint32_t version;
    uint64_t key;
    uint64_t checksum;
    uint32_t size;
    uint32_t reserved;
};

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

int Align4(int n) { return (n + 3) & ~3; }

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

bool ValidTileData(const unsigned char* data, size_t size, std::string& error) {
    if (size < sizeof(dtMeshHeader)) {
        error = "it is shorter than a tile header";
        return false;
    }
    const auto& h = *reinterpret_cast<const dtMeshHeader*>(data);
    if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) {
        error = "it was made by another Detour version";
        return false;
    }
    constexpr int kMaxCount = 1 << 24;
    for (int count : {h.polyCount, h.vertCount, h.maxLinkCount, h.detailMeshCount, h.detailVertCount, h.detailTriCount,
                      h.bvNodeCount, h.offMeshConCount})
        if (count < 0 || count > kMaxCount) {
            error = fmt::format("its header holds a count of {}", count);
            return false;
        }
    const int layout = Align4(sizeof(dtMeshHeader)) + Align4(sizeof(float) * 3 * h.vertCount) + Align4(sizeof(dtPoly) * h.polyCount) +
                       Align4(sizeof(dtLink) * h.maxLinkCount) + Align4(sizeof(dtPolyDetail) * h.detailMeshCount) +
                       Align4(sizeof(float) * 3 * h.detailVertCount) + Align4(4 * h.detailTriCount) +
                       Align4(sizeof(dtBVNode) * h.bvNodeCount) + Align4(sizeof(dtOffMeshConnection) * h.offMeshConCount);
    if (static_cast<size_t>(layout) != size) {
        error = fmt::format("its header's counts make {} bytes, and it has {}", layout, size);
        return false;
    }
    const unsigned char* at = data + Align4(sizeof(dtMeshHeader));
    auto take = [&](int bytes) {
        const unsigned char* p = at;
        at += Align4(bytes);
        return p;
    };
    const auto* verts = reinterpret_cast<const float*>(take(sizeof(float) * 3 * h.vertCount));
    const auto* polys = reinterpret_cast<const dtPoly*>(take(sizeof(dtPoly) * h.polyCount));
    take(sizeof(dtLink) * h.maxLinkCount);
    const auto* details = reinterpret_cast<const dtPolyDetail*>(take(sizeof(dtPolyDetail) * h.detailMeshCount));
    const auto* detailVerts = reinterpret_cast<const float*>(take(sizeof(float) * 3 * h.detailVertCount));
    const auto* detailTris = take(4 * h.detailTriCount);
    const auto* nodes = reinterpret_cast<const dtBVNode*>(take(sizeof(dtBVNode) * h.bvNodeCount));
    const auto* links = reinterpret_cast<const dtOffMeshConnection*>(take(sizeof(dtOffMeshConnection) * h.offMeshConCount));

    for (int i = 0; i < 3 * h.vertCount; ++i)
        if (!std::isfinite(verts[i])) return error = "a vertex is not a number", false;
    for (int i = 0; i < 3 * h.detailVertCount; ++i)
        if (!std::isfinite(detailVerts[i])) return error = "a detail vertex is not a number", false;
    if (h.offMeshBase < 0 || h.offMeshBase > h.polyCount || h.offMeshConCount > h.polyCount - h.offMeshBase)
        return error = "its off-mesh links lie outside its polygons", false;
    if (h.detailMeshCount > h.polyCount) return error = "it has more detail meshes than polygons", false;
    for (int i = 0; i < h.polyCount; ++i) {
        const dtPoly& p = polys[i];
        if (p.vertCount > DT_VERTS_PER_POLYGON) return error = fmt::format("polygon {} has {} corners", i, p.vertCount), false;
        for (int k = 0; k < p.vertCount; ++k) {
            if (p.verts[k] >= h.vertCount) return error = fmt::format("polygon {} names vertex {}", i, p.verts[k]), false;
            const unsigned short n = p.neis[k];
            if (n && !(n & DT_EXT_LINK) && n - 1 >= h.polyCount) return error = fmt::format("polygon {} names neighbour {}", i, n - 1), false;
        }
    }
    for (int i = 0; i < h.detailMeshCount; ++i) {
        const dtPolyDetail& d = details[i];
        if (static_cast<int64_t>(d.vertBase) + d.vertCount > h.detailVertCount ||
            static_cast<int64_t>(d.triBase) + d.triCount > h.detailTriCount)
            return error = fmt::format("detail mesh {} lies outside the detail data", i), false;
        for (int t = 0; t < d.triCount; ++t)
            for (int k = 0; k < 3; ++k)
                if (detailTris[4 * (d.triBase + t) + k] >= polys[i].vertCount + d.vertCount)
                    return error = fmt::format("detail mesh {} names a vertex it does not have", i), false;
    }
    for (int i = 0; i < h.bvNodeCount; ++i) {
        const int index = nodes[i].i;
        if (index >= h.polyCount || (index < 0 && static_cast<int64_t>(i) - index > h.bvNodeCount))
            return error = fmt::format("bounding-volume node {} points outside the tile", i), false;
    }
    for (int i = 0; i < h.offMeshConCount; ++i)
        if (links[i].poly < h.offMeshBase || links[i].poly >= h.polyCount)
            return error = fmt::format("off-mesh link {} names polygon {}", i, links[i].poly), false;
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
    if (header.size < sizeof(dtMeshHeader) || header.size > kMaxData) {
        error = fmt::format("it says it holds {} bytes", header.size);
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
