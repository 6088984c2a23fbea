#pragma once
// The documents the HWP 5.0 tests save, one per kind of content, and a text
// form of everything a document holds to compare two of them.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/hwp/document.h"
#include "platform/hwp/memory/memory_hwp.h"

namespace tovi::test {

struct Case {
    const char* what;
    // Types the content into a fresh object; `dir` is a scratch folder.
    std::function<void(hwp::MemoryHwp&, const std::filesystem::path& dir)> type;
};
const std::vector<Case>& cases();

// Two documents with the same description hold the same content (the
// numbering of the shape pool aside).
std::string describe(const hwp::mem::Document& d);

}  // namespace tovi::test
