/*
 * Estimates how much room an equation script takes, using rough glyph widths instead of real
 * fonts. `equation_box` turns the script into UTF-16 and a recursive-descent parser walks it once,
 * `sequence` reading terms, `term` adding scripts to an `atom`, and `atom` going back into braces,
 * grids and operands. All of them share one cursor, so each must leave it just after what it
 * measured. Boxes are in em and are joined side by side by `append` or in rows by `stack`; only
 * the end result is multiplied by the font size. Malformed script is measured as well as it can be
 * and raises no error here.
 */
#include "platform/hwp/hwp5/equation_box.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>
#include <vector>

#include "platform/hwp/hwp5/records.h"

namespace tovi::hwp::hwp5 {

namespace {

// Sizes in em of the base size; a box stands on its baseline.
struct Box {
    double width = 0, ascent = 0, descent = 0;
    double height() const { return ascent + descent; }
};

constexpr double kAscent = 0.75, kDescent = 0.25;  // one line of glyphs
constexpr double kScript = 0.6;                    // scripts and limits
constexpr double kFractionPart = 0.6;              // numerator and denominator
constexpr double kSmallest = 0.4;                  // nothing gets smaller
constexpr double kSupShift = 0.45, kSubShift = 0.2;
constexpr double kAxis = 0.25;  // a fraction's bar above the baseline
// Bounds the recursion, so deeply nested input cannot exhaust the call stack.
constexpr int kMaxDepth = 48;   // deeper groups count as flat text

// With width 0 this is an empty run that already has the height of a line of text; several readers
// start from it and add widths.
Box glyph(double width, double scale) { return Box{width * scale, kAscent * scale, kDescent * scale}; }

// Beside each other on one baseline.
void append(Box& line, const Box& b) {
    // Widths add up, while ascent and descent only grow, so a term taken back later, as `sequence`
    // does for a numerator, can give back its width but not its height.
    line.width += b.width;
    line.ascent = std::max(line.ascent, b.ascent);
    line.descent = std::max(line.descent, b.descent);
}

// Rows one above the other, centred on the axis.
Box stack(const std::vector<Box>& rows, double scale) {
    Box out;
    double h = 0;
    for (const Box& r : rows) {
        out.width = std::max(out.width, r.width);
        // Each row brings a gap of 0.15 and the surplus one is taken off after the loop. Two plain
        // lines at scale 1 make 2.15, split into ascent 1.325 and descent 0.825 around the axis.
        h += r.height() + 0.15 * scale;
    }
    if (rows.empty()) return glyph(0.5, scale);
    h -= 0.15 * scale;
    out.ascent = h / 2 + kAxis * scale;
    out.descent = h / 2 - kAxis * scale;
    return out;
}

// ASCII only, which is what lets `word_at` narrow each character to `char` without loss.
bool is_letter(char16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char16_t c) { return c >= '0' && c <= '9'; }

double char_width(char16_t c) {
    if (is_digit(c)) return 0.5;
    if (c >= 'a' && c <= 'z') return 0.55;
    if (c >= 'A' && c <= 'Z') return 0.65;
    // Tested before the switch and open-ended, so arrows, mathematical signs and surrogates above
    // this point also count as a full em.
    if (c >= 0x1100) return 1.0;  // Hangul, CJK and full-width forms
    switch (c) {
        case '+':
        case '-':
        case '=':
        case '<':
        case '>':
            return 1.1;  // the operator and the room around it
        case '(':
        case ')':
        case '[':
        case ']':
        case '|':
            return 0.33;
        case ',':
        case '.':
        case ';':
        case ':':
        case '!':
        case '\'':
            return 0.3;
        default:
            return 0.6;
    }
}

// Lookups in these word sets are case-sensitive. These words get the same 1.1 em as '+' or '='.
const std::set<std::string, std::less<>>& operator_words() {
    static const std::set<std::string, std::less<>> words = {
        "times",   "cdot",   "div",    "pm",       "mp",       "le",    "ge",    "leq",    "geq",
        "ne",      "neq",    "approx", "equiv",    "sim",      "simeq", "cong",  "propto", "in",
        "notin",   "subset", "supset", "subseteq", "supseteq", "cup",   "cap",   "rarrow", "larrow",
        "lrarrow", "RARROW", "LARROW", "LRARROW",  "vee",      "wedge", "oplus", "otimes", "circ",
        "ll",      "gg",     "prec",   "succ",     "mapsto"};
    return words;
}

// Scripts on these go above and below as limits, and they also accept `from` and `to`.
const std::set<std::string, std::less<>>& big_operators() {
    static const std::set<std::string, std::less<>> words = {
        "sum",    "prod",   "coprod", "int",      "iint",     "iiint",     "oint",    "oiint",
        "bigcup", "bigcap", "bigvee", "bigwedge", "bigoplus", "bigotimes", "bigodot", "biguplus"};
    return words;
}

const std::set<std::string, std::less<>>& function_words() {
    static const std::set<std::string, std::less<>> words = {
        "sin", "cos", "tan", "cot", "sec", "csc", "sinh", "cosh", "tanh", "arcsin", "arccos", "arctan",
        "log", "ln",  "lg",  "exp", "lim", "max", "min",  "det",  "gcd",  "mod",    "Lim"};
    return words;
}

const std::set<std::string, std::less<>>& accent_words() {
    static const std::set<std::string, std::less<>> words = {"bar",   "vec",   "hat",   "dot",  "ddot", "tilde",
                                                             "acute", "grave", "check", "dyad", "arch", "under"};
    return words;
}

// Words that only change how what follows is drawn.
const std::set<std::string, std::less<>>& silent_words() {
    static const std::set<std::string, std::less<>> words = {"rm",    "it",    "bold",  "left", "right", "LEFT",
                                                             "RIGHT", "large", "small", "huge", "color"};
    return words;
}

class Parser {
public:
    explicit Parser(std::u16string s) : s_(std::move(s)) {}

    // The outermost sequence ends only at the end of text or at a '#', so each turn of the loop
    // consumes one '#' and reads one more line. "a#b" becomes two stacked rows.
    Box whole() {
        std::vector<Box> lines{sequence(1.0, 0, End::none)};
        while (peek() == '#') {  // a line break of the equation
            ++at_;
            lines.push_back(sequence(1.0, 0, End::none));
        }
        if (lines.size() == 1) return lines.front();
        return stack(lines, 1.0);
    }

private:
    enum class End { none, brace, row };  // row: also stops at '&' and '#'

    // Moves the cursor past blanks and returns 0 at the end of the text. `word_at` skips nothing,
    // so it sees a word only when the cursor already stands on its first letter.
    char16_t peek() {
        while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\r' || s_[at_] == '\n')) ++at_;
        return at_ < s_.size() ? s_[at_] : 0;
    }

    // Reads the whole run of letters without moving the cursor; the caller adds the length once it
    // accepts the word. Keywords must therefore stand apart: "xover" is one word, not a fraction.
    std::string word_at() {
        std::string w;
        std::size_t j = at_;
        while (j < s_.size() && is_letter(s_[j])) w += static_cast<char>(s_[j++]);
        return w;
    }

    // Terms up to the end of the text, a closing brace or (in rows) '&'/'#'.
    Box sequence(double scale, int depth, End end) {
        Box line;
        // Even an empty sequence is as tall as a line of text.
        line.ascent = kAscent * scale;
        line.descent = kDescent * scale;
        Box prev;
        bool have_prev = false;
        for (;;) {
            const char16_t c = peek();
            if (c == 0) break;
            if (c == '}') {
                // The brace is left for `group` or `grid` to consume.
                if (end == End::brace || end == End::row) break;
                ++at_;  // a stray closing brace draws nothing
                continue;
            }
            if ((c == '&' || c == '#') && end == End::row) break;
            // A '#' breaks lines only at the outermost level. Inside plain braces it reaches
            // `atom`, which skips it.
            if (c == '#' && end == End::none && depth == 0) break;
            const std::string w = word_at();
            // With nothing before it, `over` is no fraction and is measured as four letters.
            if ((w == "over" || w == "atop") && have_prev) {
                at_ += w.size();
                const double part = std::max(kSmallest, scale * kFractionPart);
                // The numerator is already in the line, so its width comes out before the fraction
                // goes in. For "a over b" at scale 1 each part is 0.33 wide and 0.6 high, and the
                // fraction is 0.53 wide with ascent 0.95 and descent 0.45.
                line.width -= prev.width;
                Box num = prev;
                if (scale > 0) {  // the numerator was measured at full size
                    num.width *= part / scale;
                    num.ascent *= part / scale;
                    num.descent *= part / scale;
                }
                // Takes a single term with its scripts; a longer denominator needs braces.
                const Box den = term(part, depth + 1, end);
                Box f;
                f.width = std::max(num.width, den.width) + 0.2 * scale;
                f.ascent = kAxis * scale + 0.1 * scale + num.height();
                f.descent = -kAxis * scale + 0.1 * scale + den.height();
                append(line, f);
                // The fraction becomes the previous term, so in "a over b over c" the whole first
                // fraction is the next numerator.
                prev = f;
                continue;
            }
            // The end of text, closing braces and the separators that end this sequence were
            // handled above, so `atom` finds something to consume here. The loop ends only because
            // each pass moves the cursor.
            const Box t = term(scale, depth + 1, end);
            append(line, t);
            prev = t;
            have_prev = true;
        }
        return line;
    }

    // One thing and its scripts.
    Box term(double scale, int depth, End end) {
        bool big = false;
        Box base = atom(scale, depth, end, &big);
        // Nested scripts shrink from 1 to 0.6 and then stop at 0.4, since 0.36 would be below the
        // limit.
        const double small = std::max(kSmallest, scale * kScript);
        Box sup, sub;
        bool has_sup = false, has_sub = false;
        for (;;) {
            const char16_t c = peek();
            const std::string w = c ? word_at() : std::string();
            if (c == '^' || w == "sup" || (big && w == "to")) {
                at_ += c == '^' ? 1 : w.size();
                // A script is one atom, so a script on a script needs braces. Superscript and
                // subscript may come in either order, and a repeated one replaces the earlier.
                sup = atom(small, depth + 1, end, nullptr);
                has_sup = true;
            } else if (c == '_' || w == "sub" || (big && w == "from")) {
                at_ += c == '_' ? 1 : w.size();
                sub = atom(small, depth + 1, end, nullptr);
                has_sub = true;
            } else {
                break;
            }
        }
        if (!has_sup && !has_sub) return base;
        Box out = base;
        if (big) {  // limits above and below
            // Limits are centred over the operator, so the widest part decides. "sum from a to b"
            // at scale 1 gets ascent 1.0 + 0.6 + 0.1 = 1.7 and descent 0.4 + 0.6 + 0.1 = 1.1.
            out.width = std::max({base.width, sup.width, sub.width});
            if (has_sup) out.ascent += sup.height() + 0.1 * scale;
            if (has_sub) out.descent += sub.height() + 0.1 * scale;
            return out;
        }
        // Both scripts share one column after the base, so only the wider counts. "x^2" is 0.55 +
        // 0.3 = 0.85 wide, with ascent 0.45 + 0.45 = 0.9.
        out.width += std::max(has_sup ? sup.width : 0.0, has_sub ? sub.width : 0.0);
        if (has_sup) out.ascent = std::max(out.ascent, kSupShift * scale + sup.ascent);
        if (has_sub) out.descent = std::max(out.descent, kSubShift * scale + sub.descent);
        return out;
    }

    Box group(double scale, int depth) {
        ++at_;  // '{'
        Box b = sequence(scale, depth, End::brace);
        // A group left open at the end of the text simply ends there.
        if (peek() == '}') ++at_;
        return b;
    }

    // Rows by '#', columns by '&', inside braces.
    Box grid(double scale, int depth) {
        // Without a brace the word applies to the next atom alone.
        if (peek() != '{') return atom(scale, depth, End::none, nullptr);
        ++at_;
        std::vector<std::vector<Box>> rows(1);
        for (;;) {
            rows.back().push_back(sequence(scale, depth + 1, End::row));
            const char16_t c = peek();
            if (c == '&') {
                ++at_;
            } else if (c == '#') {
                ++at_;
                rows.emplace_back();
            } else {
                if (c == '}') ++at_;
                break;
            }
        }
        std::vector<double> widths;
        std::vector<Box> lines;
        for (const auto& r : rows)
            for (std::size_t k = 0; k < r.size(); ++k) {
                // Rows may differ in length; a column exists as soon as one row reaches it.
                if (widths.size() <= k) widths.push_back(0);
                widths[k] = std::max(widths[k], r[k].width);
            }
        for (const auto& r : rows) {
            Box line;
            for (const Box& b : r) append(line, b);
            lines.push_back(line);
        }
        Box out = stack(lines, scale);
        // `stack` supplies the height, but its width is that of the widest single row. Columns are
        // aligned, so the width is the sum of the widest cells plus 0.5 between columns: "a&bb#c"
        // gives 0.55 + 1.1 + 0.5 = 2.15.
        out.width = 0;
        for (double w : widths) out.width += w;
        out.width += 0.5 * scale * static_cast<double>(widths.empty() ? 0 : widths.size() - 1);
        return out;
    }

    // Reads one unit without its scripts. `big` is set when scripts should become limits; callers
    // that do not read scripts pass null.
    Box atom(double scale, int depth, End end, bool* big) {
        const char16_t c = peek();
        if (c == 0 || c == '}') return Box{0, 0, 0};  // nothing where something was due
        if (depth > kMaxDepth) {                      // too deep to follow: the rest as flat text
            Box flat = glyph(0, scale);
            // Consumes everything to the end, so the enclosing levels all find no more text and
            // return.
            for (; at_ < s_.size(); ++at_) flat.width += char_width(s_[at_]) * scale;
            return flat;
        }
        if (c == '{') return group(scale, depth);
        if (c == '"') {
            ++at_;
            // Reads characters directly instead of through `peek`, so blanks inside quotes count.
            // A missing closing quote runs to the end of the text.
            Box text = glyph(0, scale);
            while (at_ < s_.size() && s_[at_] != '"') text.width += char_width(s_[at_++]) * scale;
            if (at_ < s_.size()) ++at_;
            return text;
        }
        if (is_digit(c) || c == '.') {
            // The whole number is one atom, so a script takes or follows all of it. "3.14" is 1.8
            // wide.
            Box num = glyph(0, scale);
            while (at_ < s_.size() && (is_digit(s_[at_]) || s_[at_] == '.')) num.width += char_width(s_[at_++]) * scale;
            return num;
        }
        if (c == '~') {
            ++at_;
            // Spaces have no height of their own; `append` keeps that of the line.
            return Box{0.3 * scale, 0, 0};
        }
        if (c == '`') {
            ++at_;
            return Box{0.1 * scale, 0, 0};
        }
        if (c == '^' || c == '_' || c == '&' || c == '#') {
            ++at_;  // a script or separator with nothing before it
            return Box{0, 0, 0};
        }
        if (!is_letter(c)) {
            ++at_;
            if (c >= 0xD800 && c < 0xDC00 && at_ < s_.size()) ++at_;  // the second half of a pair
            return glyph(char_width(c), scale);
        }
        const std::string w = word_at();
        at_ += w.size();
        if (silent_words().count(w)) {
            // The name is read only to move past it, and its size is thrown away.
            if (w == "color" && peek() != 0) atom(scale, depth + 1, end, nullptr);  // the colour's name
            return Box{0, 0, 0};
        }
        if (w == "sqrt" || w == "root") {
            Box index;
            if (w == "root") {
                index = atom(std::max(kSmallest, scale * kScript), depth + 1, end, nullptr);
                if (word_at() == "of") at_ += 2;
            }
            Box inner = atom(scale, depth + 1, end, nullptr);
            // Adds room for the root sign and half of the index, which is tucked partly over the
            // sign; for `sqrt` the index is an empty box. "sqrt x" comes to 1.15.
            inner.width += 0.6 * scale + index.width * 0.5;
            inner.ascent += 0.15 * scale;
            return inner;
        }
        if (accent_words().count(w)) {
            // An accent covers the next atom only and leaves its width alone.
            Box inner = atom(scale, depth + 1, end, nullptr);
            (w == "under" ? inner.descent : inner.ascent) += 0.2 * scale;
            return inner;
        }
        if (w == "matrix" || w == "pmatrix" || w == "bmatrix" || w == "dmatrix" || w == "pile" || w == "lpile" ||
            w == "rpile" || w == "cases" || w == "eqalign") {
            Box g = grid(scale, depth + 1);
            if (w == "pmatrix" || w == "bmatrix" || w == "dmatrix") g.width += 0.7 * scale;
            if (w == "cases") g.width += 0.5 * scale;
            return g;
        }
        if (big_operators().count(w)) {
            if (big) *big = true;
            return Box{1.0 * scale, 1.0 * scale, 0.4 * scale};
        }
        if (function_words().count(w)) {
            if (big && w == "lim") *big = true;
            // An average letter width plus a little room after the name: "sin" is 1.65. Of these
            // names only `lim` takes its scripts as limits.
            return glyph(0.5 * static_cast<double>(w.size()) + 0.15, scale);
        }
        if (operator_words().count(w)) return glyph(1.1, scale);
        if (w.size() > 1 && w != "of") {
            // Greek letters, symbols and other names of one glyph; anything
            // else the equation language does not know draws its letters.
            static const std::set<std::string, std::less<>> symbols = {
                "alpha",  "beta",     "gamma",  "delta",   "epsilon",  "zeta",      "eta",     "theta",
                "iota",   "kappa",    "lambda", "mu",      "nu",       "xi",        "omicron", "pi",
                "rho",    "sigma",    "tau",    "upsilon", "phi",      "chi",       "psi",     "omega",
                "Alpha",  "Beta",     "Gamma",  "Delta",   "Theta",    "Lambda",    "Xi",      "Pi",
                "Sigma",  "Phi",      "Psi",    "Omega",   "inf",      "infty",     "INF",     "partial",
                "nabla",  "deg",      "prime",  "angle",   "triangle", "therefore", "because", "forall",
                "exist",  "emptyset", "hbar",   "ell",     "cdots",    "ldots",     "vdots",   "dots",
                "lbrace", "rbrace",   "langle", "rangle",  "lfloor",   "rfloor",    "lceil",   "rceil"};
            if (symbols.count(w)) {
                const bool wide = w == "cdots" || w == "ldots" || w == "dots" || w == "infty" || w == "inf";
                return glyph(wide ? 1.0 : 0.6, scale);
            }
        }
        // Single letters and unknown words are summed letter by letter, so "xy" is 1.1 wide.
        Box letters = glyph(0, scale);
        for (char ch : w) letters.width += char_width(static_cast<char16_t>(ch)) * scale;
        return letters;
    }

    std::u16string s_;
    std::size_t at_ = 0;
};

}  // namespace

EquationBox equation_box(const std::string& script, long size) {
    const Box b = Parser(to_utf16(script)).whole();
    // A size of zero or less counts as 1, and the result is at least half an em wide and one line
    // high. "a over b" at size 1000 gives 530 by 1400.
    const double em = static_cast<double>(std::max(1L, size));
    const long width = std::lround(std::max(0.5, b.width) * em);
    const long height = std::lround(std::max(kAscent + kDescent, b.height()) * em);
    return EquationBox{width, height};
}

}  // namespace tovi::hwp::hwp5
