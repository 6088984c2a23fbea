// Lite mode: equations and prose flattened into plain text.
#include "engine/equation/equation_converter.h"
#include "engine/equation/structures.h"
#include "engine/equation/text_phases.h"

namespace tovi::eq {

Text EquationConverter::수식처리_lite(const Text& 텍스트) {
    Text text = 텍스트;
    // Each pass turns the first "\frac{" into "{", so the loop ends; like the
    // normal-mode phases it stops after kMaxPasses, as every pass costs the
    // whole text.
    int passes = 0;
    for (Pos an = find(text, U"\\frac{"); an >= 0 && passes < eq::kMaxPasses; an = find(text, U"\\frac{"), ++passes) {
        if (eq::brace_group_end(text, an + 5) == static_cast<Pos>(text.size())) break;
        text = 분수(text, an + 1);
    }
    if (!_lite_replacements) {
        _lite_replacements = load_lite_replacements();
        lite_table_ = rules::PlainTable(*_lite_replacements);
    }
    if (!lite_table_->empty()) text = lite_table_->apply(std::move(text));
    eq::replace_in(text, U"{", U"");
    eq::replace_in(text, U"}", U"");
    eq::replace_in(text, U"\\괄1", U"{");
    eq::replace_in(text, U"\\괄2", U"}");
    eq::replace_in(text, U"$", U"");
    eq::replace_in(text, U"\\", U"");
    eq::replace_in(text, U"`딸`", U"$");
    return text;
}

}  // namespace tovi::eq
