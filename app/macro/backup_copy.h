#pragma once
// The copy of a member's document taken before the macros first save over it.

#include <filesystem>

namespace tovi::macro {

// Copies `document` beside itself as "<stem>_원본.hwp", or the first free
// name "<stem>_원본 (2).hwp", "<stem>_원본 (3).hwp", ...; never replaces
// anything, a link included. The copy is written and synced under a partial
// name first and takes its name only when whole, so a full disk or a killed
// process never leaves a short copy under a backup's name; partial copies
// that killed runs left in the folder go first. Returns the copy's path;
// throws tovi::Error (file system) when no copy could be made.
std::filesystem::path backup_copy(const std::filesystem::path& document);

}  // namespace tovi::macro
