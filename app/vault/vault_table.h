#pragma once
// The enciphered table as the build compiled it in (generated from the JSON
// file named by TOVI_VAULT_TABLE).

#include <cstddef>

namespace tovi::vault::generated {

extern const bool kTablePresent;
extern const unsigned char kTableJson[];
extern const std::size_t kTableJsonSize;

}  // namespace tovi::vault::generated
