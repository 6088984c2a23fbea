/*
 * Turns markup into word-processor actions by eating a text from its front until nothing is left.
 * main출력 makes one Call, whose run() tidies the text and repeats pass(); a pass normally ends
 * after one run of plain characters, typed by end_of_pass, or after one token, handed to the part
 * that types text, equations, breaks, pictures or tables. Font-size blocks start a nested Call. In
 * table mode further tokens move, merge and rule cells, and they expect the cursor to be in a
 * table cell. The handlers share text_ and have to change it to make progress; end_of_pass forces
 * a step where none does.
 */
#include "engine/builder/typesetter.h"

#include <charconv>
#include <memory>
#include <stdexcept>

#include "engine/builder/normalise.h"
#include "engine/equation/bracket.h"
#include "engine/equation/equation_converter.h"
#include "engine/render/markup_text.h"
#include "engine/render/pictures.h"
#include "engine/render/table_steps.h"
#include "engine/render/tables.h"
#include "engine/render/text_runs.h"
#include "engine/services/core_state.h"
#include "engine/typing/wording.h"
#include "platform/error/error.h"
#include "platform/hwp/hwp_object.h"

namespace tovi::builder {
namespace {

using typeset::cut;
using typeset::Remaining;

// A "\multirow" waiting to push the column counter past the cell it spans.
struct SpanRecord {
    int column = 0;
    int rows_left = 0;
    // Cleared once the record has moved the column counter, so one record moves it a single time.
    bool armed = true;
};

// Where a table-mode call stands in its row. row_end resets column and rule, while the spans stay
// because they reach into later rows.
struct CellState {
    int column = 0;
    // Starts at -1, a value no column has, so the first cell does not look as if its rule had been
    // handled.
    int last_rule_column = -1;
    // 1 from a "\hline" to the end of the row, otherwise 0.
    int rule = 0;
    std::vector<SpanRecord> spans;
};

// "\title" begins with "\t" and would match here, so token_chain has to test the headings first.
bool is_break_token(TextView t) {
    return starts_with(t, U"\\n") || starts_with(t, U"\\p") || starts_with(t, U"\\q") || starts_with(t, U"\\t");
}

// A choice number counts as plain text even where is_digit accepts it; plain_run makes the same
// exception, and the two must agree or a run could stop without taking a character.
bool digit_not_choice(char32_t c) { return is_digit(c) && !is_choice_number(c); }

}  // namespace

// One call of the typesetter with its own state.
class Call {
public:
    Call(Typesetter& t, hwp::HwpObject& hwp, const std::string& 단, int fontz, int se, int 수수, int 영수,
         const Text& 종류, int co)
        : t_(t),
          f_(t.f_),
          p_(t.parts_),
          hwp_(hwp),
          단_(단),
          fontz_(fontz),
          se_(se),
          수수_(수수),
          영수_(영수),
          종류_(종류),
          co_(co),
          table_(종류 == U"표") {}

    // Tidies the text once, then runs passes until it is used up. The loop ends because a pass
    // either changes the text or is caught by the guard in end_of_pass.
    void run(const Text& input) {
        if (++depth() > kDeepest) {
            // Leave does not exist yet at this point, so the count is taken back by hand before
            // throwing.
            --depth();
            throw Error(ErrorKind::outside_input, "글자 크기 묶음, 제목이나 표가 너무 깊게 겹쳐 있습니다");
        }
        // Lowers the depth when a part throws as well; otherwise the thread would keep the count
        // and refuse later texts that are not deep at all.
        struct Leave {
            ~Leave() { --depth(); }
        } leave;
        Text t = typeset::normalise(input, f_.oen.value_or(false));
        if (table_) t = typeset::table_body_rewrites(t);
        text_.set(std::move(t));
        textb_ = text_;
        while (!text_.empty()) pass();
    }

private:
    // Nested calls of this thread (font-size blocks, headings, tables in
    // cells); far deeper than any exam nests, shallow enough for the stack.
    static constexpr int kDeepest = 200;
    // One count per thread, shared by all Call objects on it, so nesting that passes through the
    // table and heading parts is counted along with font blocks.
    static int& depth() {
        thread_local int d = 0;
        return d;
    }

    TextView tv() const { return text_.view(); }

    // Characters that may open a token. "!" is not among them, which is why pass() tests for "![]"
    // separately.
    static bool special_char(char32_t c) {
        return c == U'-' || c == U'&' || c == U'$' || c == U'\\' || c == U'\n' || digit_not_choice(c);
    }

    bool any_armed() const {
        for (const SpanRecord& r : cell_.spans) {
            if (r.armed && r.rows_left > 0) return true;
        }
        return false;
    }

    void pass() {
        choice_style_ = false;
        // s must stay readable while the handlers replace text_, so the walk holds its own share.
        // s decides whether a step is plain or special; the handlers themselves read text_.
        const Remaining walk = text_;  // S: shares the text, copied only when the text changes
        const TextView s = walk.view();
        for (size_t k = 0; k < s.size(); ++k) {
            const char32_t c = s[k];
            // Runs before the character is judged, so the column counter is already past a spanned
            // cell when a token looks at it.
            if (table_) row_span_step();
            const bool special = special_char(c) || starts_with(tv(), U"![]") || starts_with(tv(), U"\\:f<");
            if (!special) {
                plain_run();
                break;
            }
            const Remaining before = text_;
            if (token_chain()) break;
            // An armed span may still move the column counter, so such a step is not a repeat.
            // With "![]" in front every step counts as special and no plain one would come:
            // "![](a)" is left to the guard, which drops "!" and lets the rest be typed as plain
            // text.
            if (text_.same(before) && !any_armed()) {
                // Every further special character would meet the same text
                // and change nothing again; go on at the next plain one.
                if (starts_with(tv(), U"![]")) break;
                // k stops one short of the next plain character because the loop adds 1. Outside a
                // table "& a" has no token at "&": the walk goes on to the blank, and plain_run
                // then takes "& a" whole.
                size_t j = k + 1;
                while (j < s.size() && special_char(s[j])) ++j;
                k = j - 1;
            }
        }
        end_of_pass(walk);
    }

    void end_of_pass(const Remaining& at_start) {
        // The run is typed here, before the next pass handles a token, which keeps text and tokens
        // in document order. A run of blanks alone types nothing.
        if (!pending_.empty()) {
            if (!all_space(pending_)) p_.text.타이핑(hwp_, pending_, 영수_, fontz_, se_, 종류_);
            pending_.clear();
        }
        if (text_.empty()) return;
        if (text_ == textb_) {
            // A pass that changed nothing is followed by the same pass until
            // the guard fires; those passes are skipped, not run.
            if (text_.same(at_start) && !any_armed()) stall_ = std::max(stall_, Typesetter::kStallLimit);
            // With stall_ raised to the limit just above, this increment passes it at once. An
            // armed span skips that shortcut, and its unchanged passes are counted one by one.
            if (++stall_ > Typesetter::kStallLimit) {
                // Giving up one character guarantees progress. textb_ follows, so the next pass is
                // compared with the shortened text.
                text_.drop(1);
                textb_ = text_;
                t_.clients_.gateway->report_runaway(f_.pdfid, "2");
                stall_ = 0;
            }
        } else {
            stall_ = 0;
            textb_ = text_;
        }
    }

    // ---- the plain-run step ----
    void plain_run() {
        if (tv() == U"}") text_.set(Text());
        // With its backslash back, the text starts with a stop character: this pass takes nothing,
        // and the next one finds the table token.
        if (starts_with(tv(), U"begin{tabular}")) {
            Text with_backslash(1, U'\\');
            with_backslash.append(tv());
            text_.set(std::move(with_backslash));
        }
        const TextView t = tv();
        size_t i = 0;
        for (; i < t.size(); ++i) {
            const char32_t c = t[i];
            if (is_choice_number(c)) continue;
            // A "-" stops the run only before a digit: "a-b" stays in one run, while "a-3" gives
            // "a" and leaves "-3" to number(). "&" separates cells only in table mode and is
            // ordinary text elsewhere.
            const bool stop = c == U'$' || c == U'\n' || c == U'\\' || is_digit(c) ||
                              (c == U'-' && i + 1 < t.size() && is_digit(t[i + 1])) || t.substr(i, 3) == U"![]" ||
                              (table_ && c == U'&');
            if (stop) break;
        }
        pending_.append(t.substr(0, i));
        if (!table_ && !pending_.empty() && pending_.back() == U'}') pending_.pop_back();
        text_.drop(i);
    }

    // ---- the token chain; true when the pass ends ----
    bool token_chain() {
        // Tested before the table tokens, so a font block inside a cell is taken whole, with any
        // "&" in it.
        if (starts_with(tv(), U"\\:f<")) {
            font_block();
            return true;
        }
        // The table chain can empty the text and still answer false, so the tests below have to
        // cope with an empty text.
        if (table_ && table_token_chain()) return true;
        if (!table_ && starts_with(tv(), U"\\::보기")) {
            // The marker is five characters long. The chain goes on in the same pass, so a line
            // break right behind the marker is still seen with choice_style_ set and puts style 0
            // back.
            text_.drop(5);
            apply_style(1);
            hwp_.SetMessageBoxMode(0x111111);
            choice_style_ = true;
        }
        if (starts_with(tv(), U"\\footnotetext")) footnote();
        // Taken only now, because the marker and the footnote above replace the text and an
        // earlier view would be stale.
        const TextView t = tv();
        if (starts_with(t, U"\\section") || starts_with(t, U"\\title") || starts_with(t, U"\\author") ||
            starts_with(t, U"\\subsection")) {
            heading();
        } else if (starts_with(t, U"\\미주")) {
            endnote();
        } else if (starts_with(t, U"\\begin{tabular}")) {
            table_block();
        } else if (starts_with(t, U"-") || (!t.empty() && digit_not_choice(t[0]))) {
            number();
        } else if (starts_with(t, U"\\[")) {
            display_equation();
        } else if (starts_with(t, U"$")) {
            inline_equation();
        } else if (starts_with(t, U"![](http")) {
            picture();
        } else if (is_break_token(t)) {
            const Text token(t.substr(0, 2));
            p_.breaks.엔터(hwp_, token, se_);
            if (choice_style_ && token == U"\\n") apply_style(0);
            text_.drop(2);
        } else if (starts_with(t, U"\n")) {
            p_.breaks.엔터(hwp_, U"\n", se_);
            if (choice_style_) apply_style(0);
            text_.drop(1);
        } else {
            fallback();
            return false;
        }
        return true;
    }

    // The block through its balancing "end{tabular}" (the rest of the text
    // without one), as a table of its own.
    void table_block() {
        const TextView t = tv();
        // 괄호 answers one past the first character of the balancing token. "end{tabular}" has 12
        // characters, so e + 11 is the end of the block, and a table nested inside stays part of
        // it.
        const Pos e = 괄호(t, U"begin{tabular}", U"end{tabular}", 0);
        const Text block = cut(t, 0, e + 11);
        text_.drop(block.size());
        p_.tables.표만들기(hwp_, block, fontz_, se_, 수수_, 영수_, 단_);
    }

    // Removes command marks that no handler took, and types nothing. "\alpha" becomes "alpha",
    // which the same pass then takes as a plain run. The tests follow one another, so several
    // marks can go in one call.
    void fallback() {
        if (starts_with(tv(), U"\\&")) text_.drop(2);
        if (starts_with(tv(), U"\\\\")) text_.drop(2);
        if (starts_with(tv(), U"\\")) text_.drop(1);
        if (tv() == U"\\}" || tv() == U"}") text_.set(Text());
    }

    void apply_style(int n) {
        hwp::ParameterSet& set = hwp_.HParameterSet("HStyle");
        // GetDefault fills the set, so "Apply" has to be set after it and before Execute.
        hwp_.HAction().GetDefault("Style", set);
        set.SetItem("Apply", n);
        hwp_.HAction().Execute("Style", set);
    }

    // ---- tokens ----
    void font_block() {
        const TextView t = tv();
        // In "\:f<12>>abf>>" p1 is 6 and p2 is 10: the size is "12", the inner text "ab", and 13
        // characters are dropped.
        const Pos p1 = 괄호(t, U"\\:f<", U">>", 0) - 1;
        const int size = typeset::whole_number(cut(t, 4, p1), "글자 크기");
        const Pos p2 = 괄호(t, U"\\:f<", U"f>>", 0) - 1;
        // Without its closing "f>>" the block runs to the end of the text.
        const bool closed = t.substr(static_cast<size_t>(std::max<Pos>(p2, 0))).starts_with(U"f>>");
        const Text inner = closed ? cut(t, p1 + 2, p2) : cut(t, p1 + 2, static_cast<Pos>(t.size()));
        const Pos drop = closed ? p2 + 3 : static_cast<Pos>(t.size());
        text_.drop(static_cast<size_t>(drop));
        // 종류_ and co_ are passed on, so a block inside a cell is still read in table mode, with
        // cell counters of its own.
        Call(t_, hwp_, 단_, size, se_, 수수_, 영수_, 종류_, co_).run(inner);
    }

    void footnote() {
        const TextView t = tv();
        const Pos a = find(t, U"{");
        if (a < 0) {
            // Without braces only the command goes; the text after it stays.
            text_.drop(13);
            return;
        }
        const Pos e = 괄호(t, U"{", U"}", a);
        const bool closed = e >= 1 && t[static_cast<size_t>(e - 1)] == U'}';
        // The content goes back into the text instead of being typed here, so equations and breaks
        // inside it are handled as usual: "\footnotetext{ab} c" becomes "ab c".
        text_.set(closed ? cut(t, a + 1, e - 1) + cut(t, e) : cut(t, a + 1));
    }

    void heading() {
        // Removes the first two dollars so that the star is not read as an equation: "\section
        // $*${x}" becomes "\section *{x}".
        if (starts_with(tv(), U"\\section $*")) text_.set(replace(tv(), U"$", U"", 2));
        const TextView t = tv();
        const Pos a = find(t, U"{");
        if (a < 0) {
            // No braced heading: the command words go and the rest is typed as text.
            Text rest(t);
            for (const char32_t* cmd : {U"\\section", U"\\title", U"\\author", U"\\subsection"}) {
                rest = replace(rest, cmd, U"", 1);
            }
            text_.set(std::move(rest));
            return;
        }
        const Pos e = 괄호(t, U"{", U"}", a);
        const bool closed = e >= 1 && t[static_cast<size_t>(e - 1)] == U'}';
        const Text title = closed ? cut(t, a + 1, e - 1) : cut(t, a + 1);
        text_.drop(static_cast<size_t>(e));
        p_.text.제목(hwp_, title, 단_, fontz_, se_, 수수_, 영수_);
    }

    void endnote() {
        // A line break right after the mark (or after a font block's opener
        // there) would open the problem with an empty line.
        for (;;) {
            const TextView t = tv();
            Pos at = -1;
            const Pos gt = find(t, U">>");
            if (gt >= 0) {
                // Five characters hold ">>", one optional blank and "\p"; the six after the mark
                // below do the same for the three-character "\미주". Each round removes one break,
                // so several in a row all go.
                const Pos in = find(cut(t, gt, gt + 5), U"\\p");
                if (in >= 0) at = gt + in;
            }
            if (at < 0) {
                const Pos mark = find(t, U"\\미주");
                const Pos in = mark >= 0 ? find(cut(t, mark, mark + 6), U"\\p") : -1;
                if (in >= 0) at = mark + in;
            }
            if (at < 0) break;
            text_.set(cut(t, 0, at) + cut(t, at + 2));
        }
        p_.breaks.미주(hwp_, U"\\미주");
        text_.drop(3);
        if (f_.개요) hwp_.HAction().Run("PutOutlineNumber");
        if (!f_.미뒤) return;
        const TextView t = tv();
        // Serves only to recognise a number in dollars, with or without a heading around it;
        // positions in it do not fit t, so the dollars are searched again there.
        const Text condensed = replace(replace(t, U" ", U""), U"\\section*{", U"");
        if (starts_with(condensed, U"$")) {
            const Pos second = find(condensed, U"$", 1);
            if (second < 0 || !all_digits(cut(condensed, 1, second))) return;
            const Pos p = find(t, U"$");
            const Pos q = find(t, U"$", p + 1);
            if (p < 0 || q < 0) return;
            const Text digits = cut(t, p + 1, q);
            // Everything up to the second dollar goes, the heading command included, and then the
            // heading's closing brace: "\section*{$12$} x" hands "12" to 워딩 and leaves " x".
            text_.drop(static_cast<size_t>(q + 1));
            if (starts_with(tv(), U"}")) text_.drop(1);
            p_.wording.워딩(hwp_, digits, fontz_, 종류_);
            return;
        }
        // A bare number has to stand at the very front: "12. x" hands over "12" and leaves ". x".
        size_t n = 0;
        while (n < t.size() && is_digit(t[n])) ++n;
        if (n == 0) return;
        const Text digits(t.substr(0, n));
        text_.drop(n);
        p_.wording.워딩(hwp_, digits, fontz_, 종류_);
    }

    void number() {
        TextView t = tv();
        // A minus without a digit behind it is typed as text, and the view is then read again:
        // "--5" types "-" and goes on with "-5" as the number.
        if (starts_with(t, U"-") && !(t.size() > 1 && is_digit(t[1]))) {
            p_.text.타이핑(hwp_, U"-", 영수_, fontz_, se_, 종류_);
            text_.drop(1);
            t = tv();
        }
        // Takes digits and a leading minus, no decimal point: "3.14" is typed as "3", a plain "."
        // and "14".
        size_t n = 0;
        if (t.size() > 1 && t[0] == U'-' && is_digit(t[1])) n = 1;
        while (n < t.size() && is_digit(t[n])) ++n;
        const Text piece(t.substr(0, n));
        text_.drop(n);
        if (수수_ > 0 && !core::g_is_lite_mode()) {
            p_.equation.수식타이핑(hwp_, piece, fontz_, se_, 종류_);
        } else {
            p_.text.타이핑(hwp_, piece, 영수_, fontz_, se_, 종류_);
        }
    }

    void display_equation() {
        const TextView t = tv();
        const Pos e = 괄호(t, U"\\[", U"\\]", 0);
        // Without "\]" the equation runs to the end of the text. With it, e - 1 is where the token
        // starts and e + 1 is where the text goes on.
        const bool closed = e >= 1 && t.substr(static_cast<size_t>(e - 1)).starts_with(U"\\]");
        const Pos end = closed ? e - 1 : static_cast<Pos>(t.size());
        const Text content = cut(t, 2, end);
        text_.drop(static_cast<size_t>(closed ? e + 1 : static_cast<Pos>(t.size())));
        // Content of one character or none types nothing, not even the breaks around it.
        if (content.size() < 2) return;
        p_.breaks.엔터(hwp_, U"\\p", se_);
        if (core::g_is_lite_mode()) {
            p_.text.타이핑(hwp_, content, 영수_, fontz_, se_, 종류_);
        } else {
            p_.equation.수식타이핑(hwp_, content, fontz_, se_, 종류_, f_.그중.value_or(false) ? 1 : 0);
        }
        p_.breaks.엔터(hwp_, U"\\p", se_);
    }

    void inline_equation() {
        // Has to happen before the search below, or an escaped dollar inside the equation would be
        // taken for its end.
        if (contains(tv(), U"\\$")) text_.set(typeset::escape_dollars(tv()));
        const TextView t = tv();
        // The search starts at 1 because opener and closer are the same character. The piece keeps
        // both dollars: "$x$ y" gives "$x$".
        const Pos e = 괄호(t, U"$", U"$", 1);
        const Text piece = cut(t, 0, e);
        text_.drop(piece.size());
        if (core::g_is_lite_mode()) {
            p_.text.타이핑(hwp_, piece, 영수_, fontz_, se_, 종류_);
        } else {
            p_.equation.수식타이핑(hwp_, piece, fontz_, se_, 종류_);
        }
    }

    void picture() {
        const typeset::PictureMarker m = typeset::picture_marker(tv());
        // The marker leaves the text even when 이제 suppresses the picture; left in place, it would
        // be met again.
        text_.set(m.rest);
        if (!(f_.이제)) p_.pictures.이미지(hwp_, m.link, m.width_field);
    }

    // ---- table-cell mode ----
    void row_span_step() {
        for (SpanRecord& r : cell_.spans) {
            if (r.rows_left > 0 && r.column == cell_.column && r.armed) {
                ++cell_.column;
                --r.rows_left;
                r.armed = false;
            }
        }
    }

    // A move that answers false has hit the table's edge and would not move
    // again, so a huge span ends there instead of repeating it.
    void run_n(const char* action, int n) {
        // A count of zero or less makes no move, which the callers rely on: a one-row span asks
        // for n - 1 = 0 moves.
        for (int i = 0; i < n; ++i) {
            if (!hwp_.HAction().Run(action)) break;
        }
    }

    // Number between the first braces of the text; the text goes on after them.
    int braced_number(const char* what) {
        // "\multirow{2}{*}{x}" answers 2 and leaves "{*}{x}", ready for the next group to be read.
        const TextView t = tv();
        const Pos s = find(t, U"{");
        const Pos e = 괄호(t, U"{", U"}", 0);
        const int n = typeset::whole_number(cut(t, s + 1, e - 1), what);
        text_.set(cut(t, e));
        return n;
    }

    void drop_content_braces() {
        // Only the braces go. The content stays in the text and is typed by later passes, once the
        // caller has merged the cells.
        if (!starts_with(tv(), U"{")) return;
        const TextView t = tv();
        const Pos e = 괄호(t, U"{", U"}", 0);
        const bool closed = e >= 1 && t[static_cast<size_t>(e - 1)] == U'}';
        text_.set(closed ? cut(t, 1, e - 1) + cut(t, e) : cut(t, 1));
    }

    bool table_token_chain() {
        // Asks for the rule once per cell, except in column 0. There "\hline" itself has already
        // stored column 0 as last_rule_column before setting rule to 1, so the comparison alone
        // would skip the row's first cell.
        const bool trigger = cell_.rule == 1 && (cell_.last_rule_column != cell_.column || cell_.column == 0);
        bool ruled_end = false;
        if (tv() == U"\\hline \\end{tabular}" || tv() == U"\\hline\\end{tabular}") {
            // The cell the cursor reached still owes the top rule of its row's
            // "\hline"; the ending itself then rules the row's bottom.
            if (trigger) p_.tables.표줄(hwp_, Text(tv()), 1);
            text_.set(Text());
            p_.tables.표줄(hwp_, Text(), 1);
            ruled_end = true;
        }
        // Compared with the whole remaining text, so this is the table's last row end. Dropping it
        // keeps row_end from moving on to a row that does not exist.
        if (tv() == U"\\\\\\end{tabular}") text_.set(Text());
        if (tv() == U"\\end{tabular}") text_.set(Text());
        // Has to come before the tokens below, which can move the cursor out of the cell that owes
        // the rule.
        if (trigger && !ruled_end) p_.tables.표줄(hwp_, Text(tv()), 1);
        cell_.last_rule_column = cell_.column;

        const TextView t = tv();
        if (starts_with(t, U"\\hline")) {
            cell_.rule = 1;
            text_.drop(6);
        } else if (starts_with(t, U"\\begin{tabular}")) {
            table_block();
        } else if (starts_with(t, U"&")) {
            p_.tables.표줄(hwp_, Text(t), cell_.rule);
            // A cell merged down from a row above covers this column: the
            // word processor's move already skipped it, so this "&" must not
            // move again or the rest of the row lands one row lower.
            const bool covered = cursor_column() > cell_.column;
            // With the counter at 1 and the cursor in column C, which is 2, the cell is covered:
            // the counter goes to 2 and the cursor stays.
            ++cell_.column;
            if (!covered) hwp_.HAction().Run("TableRightCell");
            text_.drop(1);
        } else if (starts_with(t, U"\\cline")) {
            cline();
        } else if (starts_with(t, U"\\multirow")) {
            multirow();
        } else if (starts_with(t, U"\\multicolumn")) {
            multicolumn();
        } else if (starts_with(t, U"\\\\")) {
            row_end();
        } else {
            return false;
        }
        return true;
    }

    void cline() {
        const TextView t = tv();
        const Pos s = find(t, U"{");
        const Pos e = 괄호(t, U"{", U"}", 0);
        const std::vector<Text> parts = split(cut(t, s + 1, e - 1), U"-");
        if (parts.size() < 2)
            throw Error(ErrorKind::outside_input, "\\cline 범위가 두 수가 아닙니다: " + u8(cut(t, s + 1, e - 1)));
        const int a = typeset::whole_number(parts[0], "\\cline 범위");
        const int b = typeset::whole_number(parts[1], "\\cline 범위");
        text_.set(cut(t, e));
        // The range counts columns from 1, the counter from 0. "\cline{2-3}" in column 0 moves
        // right once, extends the block once, rules its top and moves back twice, so the cursor
        // ends where it began.
        const int k = cell_.column;
        run_n("TableRightCell", a - k - 1);
        hwp_.HAction().Run("TableCellBlock");
        hwp_.HAction().Run("TableCellBlockExtend");
        run_n("TableRightCell", b - a);
        render::solid_border(hwp_, "BorderTypeTop");
        hwp_.HAction().Run("Cancel");
        run_n("TableLeftCell", b - k - 1);
    }

    void multirow() {
        {
            const TextView t = tv();
            Pos r = find(t, U"\\\\");
            if (r < 0) r = static_cast<Pos>(t.size()) - 1;
            if (!contains(cut(t, 0, r), U"&") && contains(t, U"&")) text_.set(cut(t, 0, r) + U"& " + cut(t, r));
        }
        const int n = braced_number("\\multirow 행 수");
        // Four characters leave room for one blank before "{*}".
        const Pos star = find(cut(tv(), 0, 4), U"{*}");
        if (star >= 0) text_.drop(static_cast<size_t>(star + 3));
        drop_content_braces();
        hwp_.HAction().Run("TableCellBlock");
        hwp_.HAction().Run("TableCellBlockExtend");
        // The cell's own row is not counted: a span over 3 rows leaves 2, the same number of steps
        // the block is extended downwards.
        cell_.spans.push_back(SpanRecord{cell_.column, n - 1, true});
        run_n("TableLowerCell", n - 1);
        hwp_.HAction().Run("TableMergeCell");
    }

    void multicolumn() {
        const int n = braced_number("\\multicolumn 열 수");
        {
            // Skips the second group, the column format: "\multicolumn{2}{c}{x}" comes down to
            // "{x}" here, and its braces go next.
            const TextView t = tv();
            const Pos e = 괄호(t, U"{", U"}", 0);
            text_.set(cut(t, e));
        }
        drop_content_braces();
        hwp_.HAction().Run("TableCellBlock");
        hwp_.HAction().Run("TableCellBlockExtend");
        run_n("TableRightCell", n - 1);
        hwp_.HAction().Run("TableMergeCell");
        hwp_.HAction().Run("Cancel");
    }

    // The cursor cell's column from 0, or -1 outside a cell.
    int cursor_column() {
        const std::string name = hwp_.KeyIndicator().ctrl_name;
        const auto open = name.find('(');
        if (open == std::string::npos || open + 1 >= name.size()) return -1;
        const char letter = name[open + 1];
        // "(C2)" gives 2. The -1 is never above the counter, so outside a cell "&" still asks for
        // a move.
        return letter >= 'A' && letter <= 'Z' ? letter - 'A' : -1;
    }

    void row_end() {
        cell_.column = 0;
        cell_.rule = 0;
        // The target depends on the cell the cursor is really in, since merged cells can make the
        // counter differ from it. Without a readable name there is no way to find the next row, so
        // this throws where cursor_column answers -1.
        const std::string name = hwp_.KeyIndicator().ctrl_name;
        const auto close = name.find(')');
        const std::string before = name.substr(0, close);
        const auto open = before.find('(');
        if (open == std::string::npos || open + 1 >= before.size() || before[open + 1] < 'A' ||
            before[open + 1] > 'Z') {
            throw Error(ErrorKind::automation, "표 칸 이름을 읽을 수 없습니다: " + name);
        }
        // Counts from 1, as co_ does: with co_ 3, "(C2)" gives 3 and one step right enters the
        // next row, while "(B2)" gives 2 and goes down, then to the row's first cell.
        const int column = before[open + 1] - 64;
        if (column == co_) {
            hwp_.HAction().Run("TableRightCell");
        } else {
            hwp_.HAction().Run("TableLowerCell");
            hwp_.HAction().Run("TableColBegin");
        }
        text_.drop(2);
    }

    Typesetter& t_;
    const JobFields& f_;
    TypesetterParts& p_;
    hwp::HwpObject& hwp_;
    const std::string& 단_;
    const int fontz_, se_, 수수_, 영수_;
    const Text 종류_;
    const int co_;
    const bool table_;

    Remaining text_;
    // The text as the last pass that changed it left it; equality with text_ is what counts as a
    // stall.
    Remaining textb_;
    // Plain text taken by plain_run and not yet typed; empty again after each completed pass.
    Text pending_;
    bool choice_style_ = false;
    int stall_ = 0;
    CellState cell_;
};

// A fresh Call for each use keeps a nested call from touching the outer one's text and cell
// counters; the document and its cursor are shared.
void Typesetter::main출력(hwp::HwpObject& hwp, const Text& text, const std::string& 단, int fontz, int se, int 수수,
                          int 영수, const Text& 종류, int co) {
    Call(*this, hwp, 단, fontz, se, 수수, 영수, 종류, co).run(text);
}

}  // namespace tovi::builder
