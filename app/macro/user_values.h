#pragma once
// The macro module's reading of the program's per-user values under the
// current user's key "Software\토비토비노트" (the platform registry layer).
// Runs on any thread; the store is read afresh at every call.

#include <QString>
#include <optional>

namespace tovi::macro {

inline constexpr const char* kUserKey = "Software\\토비토비노트";

// The stored text of value `name`; nothing when the key or the value is
// missing or not a text. Throws platform::registry::Error for a store that
// cannot be read.
std::optional<QString> load_folder_from_registry(const QString& name);

}  // namespace tovi::macro
