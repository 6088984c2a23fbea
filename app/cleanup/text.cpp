/*
 * Formats a number through std::to_chars, falling back to std::to_string when the result does not
 * fit 64 characters.
 */
#include "app/cleanup/text.h"

#include <charconv>

namespace tovi::cleanup {

std::string fixed(double value, int decimals) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (res.ec != std::errc()) return std::to_string(value);
    return std::string(buf, res.ptr);
}

}  // namespace tovi::cleanup
