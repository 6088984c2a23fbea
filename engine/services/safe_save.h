#pragma once
// Saving the open document under a wanted path, with numbered fall-backs.
//
// safe_hwp_save saves through the automation object's SaveAs(path, "HWP",
// "") and then checks the file itself: a new file must exist, an existing
// one must have a later modification time. When the wanted name fails in any
// way it tries name_1 .. name_99 beside it (numbers before the extension;
// a numbered name that already exists is skipped without a save). It gives
// the path it saved to, or nothing when all 100 tries failed, and never
// throws. Every step is written to the process log.
//
// Only an existing regular file under the wanted name is saved over. Any
// other name is first created empty and exclusively, so a file that appears
// meanwhile is never replaced, and a link under a name, dangling or not, is
// never saved through or over: that name counts as failed (the wanted name)
// or taken (a numbered one).
//
// Runs on the thread that owns `hwp`.

#include <optional>
#include <string>
#include <utility>

namespace tovi {

namespace hwp {
class HwpObject;
}

std::optional<std::string> safe_hwp_save(hwp::HwpObject& hwp, const std::string& base_filename);

// (stem, extension) of a path: the extension starts at the last dot of the
// file-name part; dots in folder names do not count, and leading dots of the
// file name do not start one (".hwp" has none).
std::pair<std::string, std::string> split_extension(const std::string& path);

}  // namespace tovi
