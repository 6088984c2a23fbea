// Text runs with their letter runs as equations, and headings.
#include "engine/render/text_runs.h"

#include "engine/equation/equation_converter.h"
#include "engine/render/letter_runs.h"
#include "engine/services/core_state.h"
#include "engine/typing/wording.h"
#include "platform/hwp/hwp_object.h"

namespace tovi::render {

// With the rm option a capital run such as "AB" becomes "rm AB", and spacing the characters also
// splits the keyword into "r m". The final replace joins it again, which gives "rm   A B`"; a run
// "ab" without the option gives "a b`".
Text letter_run_equation(TextView run, const std::optional<std::string>& rm) {
    Text t(run);
    if (rm && *rm == "[rm문자+수식글꼴]" && is_capital_run(run)) t = U"rm " + t;
    Text spaced;
    spaced.reserve(t.size() * 2 + 1);
    for (size_t i = 0; i < t.size(); ++i) {
        if (i) spaced.push_back(U' ');
        spaced.push_back(t[i]);
    }
    return replace(spaced, U"r m", U"rm") + U"`";
}

// Cuts the run where is_letter changes, so "ab12c" gives "ab", "12" and "c". Joined in order the
// pieces are the input again, and an empty run gives none.
std::vector<LetterPiece> letter_pieces(TextView run) {
    std::vector<LetterPiece> out;
    size_t i = 0;
    while (i < run.size()) {
        const bool letters = is_letter(run[i]);
        size_t j = i + 1;
        while (j < run.size() && is_letter(run[j]) == letters) ++j;
        out.push_back(LetterPiece{letters, Text(run.substr(i, j - i))});
        i = j;
    }
    return out;
}

void TextRuns::타이핑(hwp::HwpObject& hwp, const Text& 텍스트, int 영수, int fontz, int se, const Text& 종류) {
    // Lite mode is tested first, so 영수 has no effect there.
    if (core::g_is_lite_mode()) {
        wording_.워딩(hwp, equation_.수식처리_lite(텍스트), fontz, 종류);
        return;
    }
    if (영수 <= 0) {
        wording_.워딩(hwp, 텍스트, fontz, 종류);
        return;
    }
    for (const LetterPiece& p : letter_pieces(텍스트)) {
        if (p.letters) {
            equation_.수식타이핑(hwp, letter_run_equation(p.text, f_.rm), fontz, se, 종류);
        } else {
            wording_.워딩(hwp, p.text, fontz, 종류);
        }
    }
}

void TextRuns::제목(hwp::HwpObject& hwp, const Text& text, const std::string& 단, int fontz, int se, int 수수,
                    int 영수) {
    const Text heading = replace(text, U"\\\\", U"");
    const hwp::Pos start = hwp.GetPos();
    typesetter_.main출력(hwp, heading, 단, fontz, se, 수수, 영수, U"글", 0);
    const hwp::Pos end = hwp.GetPos();
    // Select starts a selection at the heading's start and the following SetPos extends it to the
    // end, so both positions have to be taken around the typing call. Bold then applies to the
    // heading alone.
    hwp.SetPos(start);
    hwp.HAction().Run("Select");
    hwp.SetPos(end);
    hwp::ParameterSet& set = hwp.HParameterSet("HCharShape");
    hwp.HAction().GetDefault("CharShape", set);
    set.SetItem("Bold", 1);
    hwp.HAction().Execute("CharShape", set);
    hwp.SetPos(end);
    hwp.HAction().Run("Cancel");
    // Bold off at the caret by value: a toggle would switch it on after a
    // heading that typed nothing.
    hwp.HAction().GetDefault("CharShape", set);
    set.SetItem("Bold", 0);
    hwp.HAction().Execute("CharShape", set);
}

}  // namespace tovi::render
