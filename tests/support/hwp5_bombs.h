#pragma once
// Small files that would make a careless reader allocate without limit:
// each is a sound document of ours with its records edited.

#include <string>

namespace tovi::test {

// 2,000 tables, each claiming 316 x 316 slots covered by one merged cell (a few KB).
std::string table_bomb_hwp();
// 24 embedded pictures, each deflating to almost 64 MiB of zeros.
std::string picture_bomb_hwp();
// A body of 63 MiB of zeros, deflated.
std::string zero_section_hwp();
// The layer's JSON form: 20 tables of 1000 x 1000 slots, one merged cell each.
std::string table_bomb_json();

}  // namespace tovi::test
