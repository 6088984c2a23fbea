/*
 * Drives the in-memory automation object through the same steps for each problem: open an endnote,
 * type the answer, close it, then add the text, equation and table. Everything goes in at the
 * cursor, so the order of the calls is the order in the document; write_problems saves the result
 * of one such run.
 */
#include "tests/support/problem_docs.h"

#include <stdexcept>

#include "tests/support/hwp_support.h"

namespace tovi::test {

void type_problems(hwp::MemoryHwp& hwp, const std::vector<ProblemText>& problems, const ProblemLayout& layout) {
    hwp.document().page.columns = layout.columns;
    if (layout.paper_height > 0) hwp.document().page.paper_height = layout.paper_height;
    if (layout.paper_width > 0) hwp.document().page.paper_width = layout.paper_width;
    char_shape(hwp, "Height", layout.body_height);
    if (!layout.lead.empty()) {
        type(hwp, layout.lead);
        hwp.HAction().Run("BreakPara");
    }
    for (std::size_t i = 0; i < problems.size(); ++i) {
        const ProblemText& p = problems[i];
        hwp.HAction().Run("InsertEndnote");
        if (p.answer_height > 0) char_shape(hwp, "Height", p.answer_height);
        if (!p.answer.empty()) type(hwp, p.answer);
        hwp.HAction().Run("CloseEx");
        // Back in the body, the height is set again so that the problem's text does not depend on
        // the answer's.
        if (p.answer_height > 0) char_shape(hwp, "Height", layout.body_height);
        if (!p.text.empty()) type(hwp, p.text);
        if (!p.equation.empty()) equation(hwp, p.equation);
        if (p.table_rows > 0) {
            create_table(hwp, p.table_rows, 2);
            type(hwp, "칸");
            hwp.HAction().Run("CloseEx");
        }
        const bool last = i + 1 == problems.size();
        // With empty_after 1, a middle problem gets two breaks, one leaving an empty paragraph and
        // one opening the next problem's; the last problem gets one, so no extra paragraph follows
        // it.
        for (int e = 0; e < p.empty_after + (last ? 0 : 1); ++e) hwp.HAction().Run("BreakPara");
    }
    hwp.MovePos(hwp::moveTopOfFile, 0, 0);
}

void write_problems(const std::filesystem::path& path, const std::vector<ProblemText>& problems,
                    const ProblemLayout& layout) {
    hwp::MemoryHwp hwp;
    type_problems(hwp, problems, layout);
    if (!hwp.SaveAs(path.string(), "HWP", "")) throw std::runtime_error("cannot write " + path.string());
}

std::vector<ProblemText> numbered_problems(int n) {
    std::vector<ProblemText> out;
    for (int k = 1; k <= n; ++k) out.push_back({"문제 " + std::to_string(k), "정답 " + std::to_string(k), 1});
    return out;
}

}  // namespace tovi::test
