#pragma once
// Inside the navigation layer: navigation meshes on disk. One file format serves the meshes a
// scene bakes into its content ("baked") and the meshes cached by content in the player's data
// folder: a small header (magic, format version, the content key, data size, a checksum of the
// data) and Detour's tile data. Reading checks all of it, and every count and index inside the
// tile against the data's size, before Detour sees it (Detour trusts its input).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/Math.h"

namespace vr {

struct NavMeshSettings;

// A fingerprint of what a mesh is built from: the walkable triangles, the build settings and the
// format versions. Two scenes with the same key build the same mesh.
uint64_t NavMeshContentKey(const std::vector<Vec3>& vertices, const std::vector<int>& triangles, const NavMeshSettings& settings);

// Writes Detour tile `data` (`size` bytes) with `key` to `file` (through a temporary file and a
// rename, so a reader never sees half a file). False with the reason in `error`.
bool WriteNavMeshFile(const std::filesystem::path& file, const unsigned char* data, int size, uint64_t key, std::string& error);

// Reads a file written by WriteNavMeshFile into memory from dtAlloc (the caller hands it to
// Detour or frees it with dtFree). `expectedKey` 0 takes any key. False with the reason.
bool ReadNavMeshFile(const std::filesystem::path& file, uint64_t expectedKey, unsigned char*& data, int& size, std::string& error);

// The bytes of a mesh file before the tile data.
inline constexpr size_t kNavMeshFileHeaderBytes = 32;

// The most polygons a tile may have (the mesh's polygon references have room for no more).
inline constexpr int kMaxPolysPerTile = 1 << 20;

// True when Detour tile `data` of `size` bytes is whole and safe for Detour to follow: its
// header's counts fit the size, every polygon, detail mesh, bounding-volume node and off-mesh
// link points inside the tile, every number is finite and within reach of Detour's arithmetic.
// Every tile that comes from a file passes it before Detour sees it (Detour checks only the magic
// and the version).
bool ValidTileData(const unsigned char* data, size_t size, std::string& error);

// The folder of cached meshes under the data folder, and the file of one key there.
std::filesystem::path NavMeshCacheFile(const std::filesystem::path& dataDir, uint64_t key);
// Keeps at most `keep` cached meshes in the folder of `file`, removing the least recently used.
void PruneNavMeshCache(const std::filesystem::path& file, size_t keep);

}  // namespace vr
