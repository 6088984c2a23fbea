// Stand-in for the structure half of the equation pipeline until it lands.
#include "engine/builder/hwpwork.h"
#include "engine/equation/bracket.h"
#include "engine/equation/seam_stub_text.h"
#include "engine/services/core_state.h"

namespace tovi {

Text 분수(const Text& b, Pos n) {
    const Pos k = 괄호(b, U"{", U"}", n);
    const Text tail = slice(b, k - 1);
    const Text rewritten = replace(tail, U"}", core::g_is_lite_mode() ? U"}/" : U"}over", 1);
    Text out = replace(b, tail, rewritten, 1);
    out = replace(out, U"\\frac{", U"{", 1);
    return replace(out, U"{ }", U"{}", 1);
}

void hwpwork::수식타이핑(hwp::HwpObject& hwp, Text a, int fontz, int se, const Text& 종류, int c정렬) {
    수식마무리(hwp, std::move(a), fontz, se, 종류, c정렬);
}

}  // namespace tovi
