// The text, font, accent and escape phases of the equation pipeline, the end
// phase (splitting and spacing) and insertion.
#include "engine/equation/equation_converter.h"
#include "engine/equation/split.h"
#include "engine/equation/text_phases.h"
#include "platform/error/error.h"
#include "platform/hwp/hwp_object.h"
#include "platform/log/process_log.h"

namespace tovi::eq {
namespace {

// Restores the split state however the scope is left.
class SplitScope {
public:
    // `pending` and `count` are given only by the scope that runs the chain of tails. Leaving that
    // scope, by an exception too, drops an untyped tail and zeroes the count, so neither leaks
    // into the next equation.
    SplitScope(bool& flag, bool value, std::optional<Text>* pending = nullptr, int* count = nullptr)
        : flag_(flag), old_(flag), pending_(pending), count_(count) {
        flag_ = value;
    }
    ~SplitScope() {
        flag_ = old_;
        if (pending_) pending_->reset();
        if (count_) *count_ = 0;
    }
    // A copy would restore the flag and clear the shared state a second time.
    SplitScope(const SplitScope&) = delete;
    SplitScope& operator=(const SplitScope&) = delete;

private:
    bool& flag_;
    bool old_;
    std::optional<Text>* pending_;
    int* count_;
};

}  // namespace

bool EquationConverter::text_commands(hwp::HwpObject& hwp, Text& text, int fontz, int se, const Text& 종류) {
    int passes = 0;
    // After a command is spaced out the search resumes four code points before it, clipped to the
    // start: a command at 10 resumes at 6, one at 2 resumes at 0.
    for (auto cmd = eq::find_text_command(text); cmd && passes < eq::kMaxPasses;
         cmd = eq::find_text_command(text, std::max<Pos>(0, cmd->at - 4)), ++passes) {
        // The split count belongs to the converter and goes on counting through the chained tails.
        // Once a limit is reached, further text commands are only spaced out and stay in the
        // equation.
        if (f_.한제 && passes < eq::kMaxTextSplits && text_split_count_ < eq::kMaxTextSplits &&
            eq::hangul_split_allowed(text)) {
            // This rewrites the text, so the position found by the loop is stale and the command
            // must be searched for again.
            text = eq::parentheses_into_text(text);
            cmd = eq::find_text_command(text);
            if (!cmd) break;
            // Nesting is counted by "\text", not by "{". For "\text{가}" at 0 the closing brace is
            // at 7 and e is 8, so the content stops before e - 1 and the remainder starts at e.
            const Pos e = 괄호(text, U"\\text", U"}", cmd->at);
            Text t = slice(text, cmd->at + cmd->length, e - 1);
            // Hangul (no cased letters) at the top level of the equation is
            // typed as body text; inside a group it stays in the equation.
            if (to_upper(t) == to_lower(t) && eq::at_top_level(text, cmd->at)) {
                const size_t lead = t.find_first_not_of(U" {");
                t = lead == Text::npos ? Text() : t.substr(lead);
                ++text_split_count_;
                const Text before = slice(text, 0, cmd->at);
                Text after = slice(text, e);
                {
                    // `before` must be typed completely before the Hangul text follows. If the
                    // flag were still true, a split inside it would only park its tail in
                    // pending_tail_, where `after` would then overwrite it.
                    SplitScope nested(in_text_split_, false);
                    수식타이핑(hwp, before, fontz, se, 종류);
                }
                wording_.워딩(hwp, t, fontz, 종류);
                // Inside a running chain the tail is only parked, and the outermost call picks it
                // up in its loop. This keeps the call depth from growing with the number of text
                // commands.
                if (in_text_split_) {
                    pending_tail_ = std::move(after);
                } else {
                    SplitScope chain(in_text_split_, true, &pending_tail_, &text_split_count_);
                    pending_tail_ = std::move(after);
                    while (pending_tail_) {
                        Text next = std::move(*pending_tail_);
                        // A moved-from optional still holds a value, so without this reset the
                        // loop would never end. The call below may fill it again with the next
                        // tail.
                        pending_tail_.reset();
                        수식타이핑(hwp, next, fontz, se, 종류);
                    }
                }
                // 수식마무리 ignores the return value and runs its remaining phases on what is left
                // here. The empty text keeps the equation from being typed twice.
                text.clear();
                return true;
            }
        }
        text = eq::space_out_text_command(text, *cmd);
    }
    return false;
}

Text EquationConverter::font_commands(Text text) {
    // With this setting the rule set is not loaded for the fonts at all.
    if (f_.rm && *f_.rm == "[수식글꼴제외]") return eq::drop_font_commands(std::move(text));
    text = eq::font_keywords_before_table(std::move(text));
    if (!_latex_replacements) {
        // An empty document from a failed load is kept here too, so the font table stays empty for
        // the rest of the job.
        _latex_replacements = load_latex_replacements_from_web_and_bundle();
        font_table_.reset();
    }
    if (!font_table_) {
        const auto it = _latex_replacements->find("math_fonts");
        font_table_ = it == _latex_replacements->end() ? rules::PlainTable() : rules::PlainTable(*it);
    }
    text = font_table_->apply(std::move(text));
    return eq::font_keywords_after_table(std::move(text));
}

void EquationConverter::수식마무리(hwp::HwpObject& hwp, Text a, int fontz, int se, const Text& 종류, int c정렬) {
    a = eq::arrows_with_text(std::move(a));
    text_commands(hwp, a, fontz, se, 종류);
    a = eq::space_sub_sup(std::move(a));
    a = font_commands(std::move(a));
    a = eq::accents(std::move(a));
    a = eq::aligned_groups(std::move(a));
    a = apply_mathematical_mode_replacements(a);
    a = eq::escapes(std::move(a));
    a = eq::roman_groups(std::move(a));

    a = eq::lone_closing_brace(a);
    if (f_.수1 + f_.수2 + f_.수3 == 0) {
        if (!a.empty()) 수식입력(hwp, fontz, a, 종류, c정렬);
        return;
    }
    // Splitting goes from commas to "=" to rows, and each kind is active only at the value 2. With
    // 수1 = 1 and the others 0 this path is taken, yet the equation is inserted whole.
    const std::vector<Text> pieces = f_.수3 == 2 ? eq::comma_pieces(a) : std::vector<Text>{a};
    for (size_t i = 0; i < pieces.size(); ++i) {
        const std::vector<Text> parts = f_.수2 == 2 ? eq::equal_parts(pieces[i]) : std::vector<Text>{pieces[i]};
        for (const auto& part : parts) insert_part(hwp, part, fontz, se, 종류, c정렬);
        // The comma becomes body text between two equations, so "a,b" cut into two pieces gets one
        // ", " and nothing after the last.
        if (i + 1 < pieces.size()) wording_.워딩(hwp, U", ", fontz, 종류);
    }
}

void EquationConverter::insert_part(hwp::HwpObject& hwp, const Text& part, int fontz, int se, const Text& 종류,
                                    int c정렬) {
    const eq::RowSplit kind = f_.수1 == 2 ? eq::row_split_kind(part) : eq::RowSplit::whole;
    if (kind == eq::RowSplit::whole) {
        if (!part.empty()) 수식입력(hwp, fontz, part, 종류, c정렬);
        return;
    }
    const std::vector<Text> rows = kind == eq::RowSplit::array_rows ? eq::array_rows(part) : split(part, U"#");
    for (size_t i = 0; i < rows.size(); ++i) {
        Text row = eq::strip_row_start(rows[i]);
        // An empty row also skips its line break: "a", "", "b" types two equations with one break
        // between them.
        if (row.empty()) continue;
        if (kind == eq::RowSplit::plain_rows) eq::replace_in(row, U"&", U"");
        수식입력(hwp, fontz, row, 종류, c정렬);
        if (i + 1 < rows.size()) breaks_.엔터(hwp, U"\\p", se);
    }
}

Text EquationConverter::띄어쓰기(const Text& a) {
    Text done = a;
    try {
        if (!f_.띄) throw Error(ErrorKind::outside_input, "띄어쓰기 표가 없습니다");
        // The values are built once. If building them throws, the optional stays empty and the
        // next equation tries again.
        if (!spacing_values_) spacing_values_.emplace(*f_.띄);
        return eq::apply_spacing(a, *spacing_values_, &done);
    } catch (const std::exception& e) {
        log::warning(std::string("띄어쓰기 오류:") + e.what());
        return done;
    }
}

void EquationConverter::수식입력(hwp::HwpObject& hwp, int fontz, const Text& a, const Text& 종류, int c정렬) {
    const std::optional<Text> cleaned = eq::clean_for_insertion(a);
    if (!cleaned) return;
    const int size = 종류 == U"표" ? f_.기본글크 : fontz;
    const Text script = eq::finish_for_insertion(띄어쓰기(*cleaned));
    // Returning before the alignment command leaves the paragraph unchanged when there is nothing
    // to insert.
    if (script.empty()) return;
    if (c정렬) hwp.HAction().Run("ParagraphShapeAlignCenter");

    hwp::ParameterSet& eq = hwp.HParameterSet("HEqEdit");
    // GetDefault fills the parameter set for the action, so it has to come before the items set
    // below, or it could overwrite them.
    hwp.HAction().GetDefault("EquationCreate", eq);
    try {
        eq.SetItem("EqFontName", f_.수식글꼴 == "HancomEQN" ? "HancomEQN" : "HYhwpEQ");
    } catch (const std::exception&) {
        // The equation keeps the font the set already holds.
    }
    eq.SetItem("Version", "Equation Version 60");
    eq.SetItem("TreatAsChar", 1);
    eq.SetItem("string", u8(script));
    // The base unit is in HWP units, 100 to the point, so a size of 10 gives 1000.
    eq.SetItem("BaseUnit", hwp.PointToHwpUnit(size));
    hwp.HAction().Execute("EquationCreate", eq);
}

}  // namespace tovi::eq
