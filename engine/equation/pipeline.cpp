#include "engine/equation/equation_converter.h"
#include "engine/equation/structure_phases.h"
#include "engine/equation/structures.h"

namespace tovi::eq {

void EquationConverter::수식타이핑(hwp::HwpObject& hwp, Text a, int fontz, int se, const Text& 종류, int c정렬) {
    if (f_.수수 == 0) {
        if (auto body = digit_only_body(a)) {
            wording_.워딩(hwp, *body, fontz, 종류);
            return;
        }
    }
    // The phases rescan the whole text once per structure, so their cost
    // grows with the square of the length; no exam equation comes near this
    // size, and typing it unconverted keeps it intact.
    if (a.size() > kLongestEquation) {
        wording_.워딩(hwp, a, fontz, 종류);
        return;
    }
    a = 수식구조(std::move(a));
    수식마무리(hwp, std::move(a), fontz, se, 종류, c정렬);
}

Text EquationConverter::수식구조(Text a) {
    a = eq::stacked_subscripts(std::move(a));
    a = eq::under_sets(std::move(a));
    a = eq::long_divisions(std::move(a));
    a = eq::fractions(std::move(a));
    a = eq::aligned_cases(std::move(a));
    a = eq::cases_environments(std::move(a));
    a = eq::radicals(std::move(a));
    // Every trigger of the array phases holds "{array}".
    if (!contains(a, U"{array}")) return a;
    a = eq::array_markers(std::move(a));
    a = eq::delimited_arrays(std::move(a), f_.행렬정렬.value_or("중앙정렬"));
    a = eq::cases_arrays(std::move(a));
    return eq::plain_arrays(std::move(a));
}

}  // namespace tovi::eq
