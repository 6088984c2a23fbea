// libFuzzer target over the equation converter: 수식타이핑 into our
// automation layer (a fresh in-memory document with its call journal for
// each input), and 수식처리_lite.
//
// The first input byte picks the worker's options (digit shortcut, matrix
// alignment, Hangul split, row split, lite flag); the rest is the equation
// as UTF-8. Inputs are capped at 64 KiB so that one run stays short.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/builder/hwpwork.h"
#include "engine/core/regex.h"
#include "engine/equation/rule_set.h"
#include "engine/services/core_state.h"
#include "platform/hwp/memory/memory_hwp.h"
#include "tests/support/equation_support.h"

namespace {

tovi::hwpwork& worker(unsigned pick) {
    static const char* const aligns[] = {"중앙정렬", "좌측정렬", "우측정렬"};
    static tovi::hwpwork* workers[12] = {};
    tovi::hwpwork*& w = workers[pick % 12];
    if (w == nullptr) {
        // The shipped copy, never the network.
        tovi::Clients clients = tovi::Clients::offline();
        clients.data_folder = TOVI_SOURCE_DIR "/data";
        tovi::HwpJobOptions o;
        o.수수 = static_cast<int>(pick % 2);
        o.행렬정렬 = aligns[pick % 3];
        o.한제 = (pick % 4) < 2;
        o.수1 = o.수2 = o.수3 = (pick % 12) < 6 ? 0 : 2;
        o.rm = "[문서기준]";
        o.띄 = tovi::test::empty_spacing();
        w = new tovi::hwpwork(nullptr, o, clients);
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

    // Longer equations are typed unconverted by the pipeline.
    if (a.size() <= tovi::hwpwork::kLongestEquation) {
        const tovi::Text structured = w.수식구조(a);
        if (structured.size() > 8 * a.size() + 1024) __builtin_trap();  // a phase grew without bound
    }

    tovi::hwp::MemoryHwp hwp(tovi::hwp::Probe{std::make_shared<tovi::hwp::Journal>(), nullptr});
    try {
        w.수식타이핑(hwp, a, 10, pick & 1, U"글", pick & 2);
        (void)w.수식처리_lite(a);
    } catch (const tovi::RegexError&) {
        // A rule that ran past its backtracking limit: the caller's to handle.
    }
    return 0;
}
