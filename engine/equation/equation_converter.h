#pragma once
// The equation converter of one job: LaTeX equations of the result markup
// to equation script typed at the caret, the rule set and its per-job
// caches, and lite-mode flattening.
//
// Runs on the worker's thread. Reads the job's fields at every use (수수,
// 기본글크, 수1-수3, 한제, 수식글꼴, rm, 행렬정렬, 띄, g_is_lite_mode) and owns
// its caches: the rule set is loaded at most once successfully and kept with
// its views for the rest of the job, so a job sees one version of the rules.
// A test builds one from a fields value and a clients bundle and types into
// an in-memory document:
//
//     JobFields f = JobFields::from_options({.수수 = 1});
//     eq::EquationConverter eq(f, Clients::offline());
//     hwp::MemoryHwp doc;
//     eq.수식타이핑(doc, U"$x^2$", 10, 0, U"글");

#include <cstddef>
#include <optional>

#include "engine/core/json.h"
#include "engine/core/text.h"
#include "engine/equation/rule_set.h"
#include "engine/equation/split.h"
#include "engine/job/job_fields.h"
#include "engine/services/clients.h"
#include "engine/typing/breaks.h"
#include "engine/typing/wording.h"

namespace tovi::hwp {
class HwpObject;
}

namespace tovi::eq {

class EquationConverter {
public:
    EquationConverter(const JobFields& fields, Clients clients);

    static constexpr std::size_t kLongestEquation = 65536;

    // ---- structures (radicals, fractions, cases, arrays) --------------------

    // Converts one LaTeX equation of the result markup (normally still in its
    // "$" signs) into equation script and inserts it at the caret. With 수수
    // 0 a digit-only equation is typed as body text instead; an equation
    // longer than kLongestEquation code points is typed as it came. Errors of
    // the conversion or the insertion reach the caller.
    void 수식타이핑(hwp::HwpObject& hwp, Text a, int fontz, int se, const Text& 종류, int c정렬 = 0);
    // The structure phases (stacked subscripts to plain arrays), in order;
    // reads 행렬정렬. Needs no document.
    Text 수식구조(Text a);

    // ---- rule set ------------------------------------------------------------
    // Order of sources: the web host, then the shipped copy in the data
    // folder, then nothing (not cached, so the next first use tries again).
    // A document of the wrong shape counts as a failed source.
    Json load_latex_replacements_from_web_and_bundle();
    // {"lite_mode": lite table, "normal_mode": the normal-mode object}.
    Json load_np_replacements();
    // Applies the lite table (is_lite) or "normal_mode"."normal_mode" of an np
    // map by plain replacement; a table that is not an object changes nothing.
    // Throws RuleSetError for a "normal_mode" entry that is not an object
    // (normal mode) or a rule value that is not text.
    Text apply_np_replacements(const Text& a, const Json& replacements, bool is_lite);
    // The pre-pass over OCR text, by the lite flag the job was built with.
    Text 수식np처리(const Text& a);
    Json load_mathematical_mode_replacements();
    // The mathematical-mode rules on one equation. While the table is empty
    // it is looked for in a rule-set file in the current working folder; when
    // that fails the equation comes back unchanged.
    Text apply_mathematical_mode_replacements(const Text& a);
    Json load_lite_replacements();
    Text apply_lite_replacements(const Text& 텍스트, const Json& replacements);

    std::optional<Json> _cached_latex_data;
    std::optional<Json> _np_replacements;
    std::optional<Json> _mathematical_mode_replacements;
    std::optional<Json> _lite_replacements;
    std::optional<Json> _latex_replacements;  // whole document for the font table

    // ---- text phases, splitting, spacing and insertion ------------------------

    // The text, font, accent and escape phases on the text the structure
    // phases leave, then the end: optional splitting (수1 rows, 수2 "=", 수3
    // commas), spacing and insertion of each equation. Hangul text of a text
    // command is typed as body text between two equations when 한제 asks for
    // it.
    void 수식마무리(hwp::HwpObject& hwp, Text a, int fontz, int se, const Text& 종류, int c정렬);
    // Cleans, spaces and inserts one equation object at the caret (the size
    // comes before the text); nothing for an equation that ends up empty.
    void 수식입력(hwp::HwpObject& hwp, int fontz, const Text& a, const Text& 종류, int c정렬);
    // The member's spacing table 띄 on one equation script; a failing step
    // is logged and the text of the last completed step returned.
    Text 띄어쓰기(const Text& a);
    // Lite mode: a run of markup flattened into plain text.
    Text 수식처리_lite(const Text& 텍스트);

    // The text typing this converter uses (its failures count as skipped runs).
    const typing::Wording& wording() const { return wording_; }

private:
    // True when the text was split and typed around Hangul text.
    bool text_commands(hwp::HwpObject& hwp, Text& text, int fontz, int se, const Text& 종류);
    Text font_commands(Text text);
    void insert_part(hwp::HwpObject& hwp, const Text& part, int fontz, int se, const Text& 종류, int c정렬);

    const JobFields& f_;
    Clients clients_;
    typing::Wording wording_;
    typing::Breaks breaks_;

    // The pieces after Hangul text are converted one after another from the
    // outermost split instead of nesting a call per piece.
    bool in_text_split_ = false;
    std::optional<Text> pending_tail_;
    int text_split_count_ = 0;

    // Prepared forms of the views above, built once from them.
    std::optional<rules::PlainTable> np_table_;
    std::optional<rules::MathTable> math_table_;
    std::optional<rules::PlainTable> lite_table_;
    std::optional<rules::PlainTable> font_table_;
    std::optional<SpacingValues> spacing_values_;  // from 띄, at the first equation
};

}  // namespace tovi::eq
