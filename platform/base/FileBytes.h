#pragma once
// Reading a whole content file into memory with a size limit. Every reader of content or of
// files a player or a tool names (scenes, templates, scripts, pictures, fonts, sounds, baked
// meshes) reads through this, so that a huge file, or a device such as /dev/zero that never
// ends, is refused after `maxBytes` instead of filling the memory.

#include <cstddef>
#include <filesystem>
#include <string>

namespace vr {

// Reads `file` into `bytes`. False with the reason in `why` ("larger than 32 MiB", "is a
// folder", the system's reason for an unreadable file). Reads at most `maxBytes` + 1 bytes.
bool ReadFileBytes(const std::filesystem::path& file, size_t maxBytes, std::string& bytes, std::string& why);

// "32 MiB", "512 KiB", "100 bytes": a size limit as a designer reads it.
std::string SizeText(size_t bytes);

}  // namespace vr
