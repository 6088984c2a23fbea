// libFuzzer target over the equation converter.
//
// The first input byte picks the worker's options (digit shortcut, matrix
// alignment, lite flag); the rest is the equation as UTF-8. Inputs are
// capped at 64 KiB so that one run stays short.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/builder/hwpwork.h"
#include "engine/services/core_state.h"

namespace {

tovi::hwpwork& worker(unsigned pick) {
    static const char* const aligns[] = {"중앙정렬", "좌측정렬", "우측정렬"};
    static tovi::hwpwork* workers[6] = {};
    tovi::hwpwork*& w = workers[pick % 6];
    if (w == nullptr) {
        tovi::HwpJobOptions o;
        o.수수 = static_cast<int>(pick % 2);
        o.행렬정렬 = aligns[pick % 3];
        w = new tovi::hwpwork(nullptr, o);
    }
    return *w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 64 * 1024) return 0;
    const unsigned pick = data[0];
    tovi::core::set_lite_mode((pick & 0x80) != 0);
    const tovi::Text a = tovi::u32(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    tovi::hwpwork& w = worker(pick);
    const tovi::Text out = w.수식구조(a);
    if (out.size() > 8 * a.size() + 1024) __builtin_trap();  // a phase grew without bound
    return 0;
}
