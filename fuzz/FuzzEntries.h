#pragma once
// The readers of hostile bytes, each as one entry that takes a whole input: the fuzz targets
// (one executable per entry, built with clang's libFuzzer: cmake -DVR_FUZZ=ON, run by
// scripts/fuzz) and the corpus test (every file of fuzz/corpus/<name>/ through its entry, in
// every build) share them. An entry returns 0; a fault shows as a crash or a sanitizer report.
//
// Inputs:
//   scene      a scene file; more content files may follow, each after a line "=== <asset path>"
//              (templates, materials, animators...), mounted over the game's own content.
//              The scene is loaded and, when it loads, run for a few frames.
//   simscript  a sim script, run against a small scene.
//   animator   an animation controller, played on a small object tree.
//   material   a material file.
//   picture    a PNG or JPEG file.
//   font       a TrueType or OpenType file; some text is measured and drawn.
//   wav        a WAV file.
//   navmesh    a baked navigation mesh: a whole file as NavMesh::SaveBaked writes it (see
//              IsWholeMeshFile), or else the Detour tile alone, written into such a file with its
//              checksum (the fuzzer cannot make checksums); paths are found on it and an agent
//              walks it.
//   buildlist  a build list (build.json).
//   model      a glTF model.
//   bundle     a scene bundle archive; or, starting with "=== ", a content folder in the scene
//              entry's form, packed into a bundle and opened.
//   achievement  the stored "NeedScene", "Difficulty" and "Achievement", one a line (the last to
//              the end), read by the achievement recorder and view.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace vr::fuzz {

struct Entry {
    std::string_view name;
    int (*run)(const uint8_t* data, size_t size);
};

// Whether a navmesh entry's input is a whole mesh file (it starts with the file's magic) rather
// than a tile alone.
bool IsWholeMeshFile(const uint8_t* data, size_t size);

// Every entry, by name.
std::span<const Entry> Entries();
const Entry* FindEntry(std::string_view name);

}  // namespace vr::fuzz
