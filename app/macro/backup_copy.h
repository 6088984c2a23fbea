#pragma once
// The copy of a member's document taken before the macros first save over it.

#include <filesystem>

namespace tovi::macro {

// Copies `document` beside itself as "<stem>_원본.hwp", or the first free
// name "<stem>_원본 (2).hwp", "<stem>_원본 (3).hwp", ...; never replaces a
// file. Returns the copy's path; throws tovi::Error (file system) when no copy
// could be made.
std::filesystem::path backup_copy(const std::filesystem::path& document);

}  // namespace tovi::macro
