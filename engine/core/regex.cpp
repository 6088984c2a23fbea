/*
 * Compiles patterns with PCRE2 and searches, replaces and splits conversion text with them in the
 * manner of Python's re module. A constructor compiles the pattern once; after that every lookup
 * goes through run(), which turns PCRE2's raw offsets into a Match. find_all() repeats run() along
 * the subject, and sub() and split() stitch their results from the text between its matches. A
 * Match points at its subject instead of copying it, so the subject must outlive the Match and
 * stay unchanged. Finding nothing is an empty result, while any other engine error throws
 * RegexError.
 */
#include "engine/core/regex.h"

// Must stand before the pcre2.h include: it makes the generic pcre2_ names stand for the 32-bit
// library, whose code units match char32_t.
#define PCRE2_CODE_UNIT_WIDTH 32
#include <pcre2.h>

namespace tovi {

namespace {
// Bounds backtracking so that no pattern can hang a conversion.
constexpr uint32_t kMatchLimit = 5'000'000;

// PCRE2 writes its message in 32-bit units too, hence the detour through Text. A negative length
// means that no complete message was available, so the bare code is reported.
std::string pcre_message(int code) {
    PCRE2_UCHAR32 buf[256];
    const int n = pcre2_get_error_message(code, buf, 256);
    if (n < 0) return "PCRE2 error " + std::to_string(code);
    Text t(reinterpret_cast<const char32_t*>(buf), static_cast<size_t>(n));
    return u8(t);
}
}  // namespace

// Owns both PCRE2 handles. The null checks matter when compilation fails: the constructor then
// throws while both pointers are still null.
struct Regex::Code {
    pcre2_code* code = nullptr;
    pcre2_match_context* mctx = nullptr;
    ~Code() {
        if (mctx) pcre2_match_context_free(mctx);
        if (code) pcre2_code_free(code);
    }
};

// Returns empty text both for a group that matched nothing and for one that took no part;
// matched() tells the two apart.
Text Regex::Match::group(size_t g) const {
    if (!matched(g) || !subject) return {};
    return subject->substr(static_cast<size_t>(spans[g].first), static_cast<size_t>(spans[g].second - spans[g].first));
}

// The temporary from u32() lives until the delegated constructor has finished, and that one copies
// the view into pattern_ first.
Regex::Regex(std::string_view utf8_pattern, unsigned flags) : Regex(TextView(u32(utf8_pattern)), flags) {}

Regex::Regex(TextView pattern, unsigned flags) : pattern_(pattern) {
    uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_NO_UTF_CHECK;
    if (flags & ignore_case) options |= PCRE2_CASELESS;
    if (flags & dotall) options |= PCRE2_DOTALL;
    if (flags & multiline) options |= PCRE2_MULTILINE;
    int err = 0;
    PCRE2_SIZE off = 0;
    auto code = std::make_shared<Code>();
    code->code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR32>(pattern_.data()), pattern_.size(), options, &err, &off, nullptr);
    if (!code->code) {
        // The offset counts 32-bit units, so the position in the message is a character position
        // in the pattern.
        throw RegexError("정규식 컴파일 실패 (" + pcre_message(err) + ", 위치 " + std::to_string(off) +
                         "): " + u8(pattern_));
    }
    pcre2_jit_compile(code->code, PCRE2_JIT_COMPLETE);  // falls back to the interpreter when JIT is absent
    code->mctx = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(code->mctx, kMatchLimit);
    code_ = std::move(code);
}

std::optional<Regex::Match> Regex::run(const Text& subject, Pos pos, unsigned options) const {
    // A position equal to the size is allowed, since an empty match or `$` can still succeed
    // there. A negative position finds nothing; it does not count from the end.
    if (pos < 0 || pos > static_cast<Pos>(subject.size())) return std::nullopt;
    pcre2_match_data* md = pcre2_match_data_create_from_pattern(code_->code, nullptr);
    // The whole subject is passed with a start offset, not a cut-off tail, so lookbehind and `^`
    // see what stands before `pos`. In "ab" from position 1, `(?<=a)b` matches but `^b` does not.
    const int rc = pcre2_match(code_->code, reinterpret_cast<PCRE2_SPTR32>(subject.data()), subject.size(),
                               static_cast<PCRE2_SIZE>(pos), options | PCRE2_NO_UTF_CHECK, md, code_->mctx);
    if (rc < 0) {
        pcre2_match_data_free(md);
        if (rc == PCRE2_ERROR_NOMATCH) return std::nullopt;
        throw RegexError("정규식 검색 실패 (" + pcre_message(rc) + "): " + u8(pattern_));
    }
    uint32_t groups = 0;
    pcre2_pattern_info(code_->code, PCRE2_INFO_CAPTURECOUNT, &groups);
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
    const uint32_t pairs = pcre2_get_ovector_count(md);
    Match m;
    m.subject = &subject;
    // Sized by the groups in the pattern, not by those that matched, so size() is the same for
    // every match. `(a)(b)?` on "a" gives {0,1}, {0,1}, {-1,-1}.
    m.spans.resize(groups + 1, {-1, -1});
    for (uint32_t g = 0; g <= groups && g < pairs; ++g) {
        if (ov[2 * g] == PCRE2_UNSET) continue;
        m.spans[g] = {static_cast<Pos>(ov[2 * g]), static_cast<Pos>(ov[2 * g + 1])};
    }
    // The offsets live inside the match data, so it is freed only after the spans are copied.
    pcre2_match_data_free(md);
    return m;
}

std::optional<Regex::Match> Regex::search(const Text& s, Pos pos) const { return run(s, pos, 0); }
std::optional<Regex::Match> Regex::match(const Text& s, Pos pos) const { return run(s, pos, PCRE2_ANCHORED); }
// Anchoring the end inside the engine lets it backtrack to a longer alternative: `a|ab` covers all
// of "ab", although a plain match would stop after "a".
std::optional<Regex::Match> Regex::fullmatch(const Text& s) const {
    return run(s, 0, PCRE2_ANCHORED | PCRE2_ENDANCHORED);
}

std::vector<Regex::Match> Regex::find_all(const Text& s) const {
    std::vector<Match> out;
    Pos pos = 0;
    bool last_empty_at = false;
    while (pos <= static_cast<Pos>(s.size())) {
        std::optional<Match> m;
        // After an empty match, first try for a non-empty one at the same place, and only then
        // step one character on; without this the loop would never advance. `a*` on "baac" gives
        // the spans 0-0, 1-3, 3-3 and 4-4.
        if (last_empty_at) {
            m = run(s, pos, PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED);
            if (!m) {
                ++pos;
                last_empty_at = false;
                if (pos > static_cast<Pos>(s.size())) break;
                m = run(s, pos, 0);
            }
        } else {
            m = run(s, pos, 0);
        }
        if (!m) break;
        const bool empty = m->start() == m->end();
        pos = m->end();
        last_empty_at = empty;
        out.push_back(std::move(*m));
    }
    return out;
}

int Regex::group_index(std::string_view name) const {
    const Text n = u32(name);
    const int rc = pcre2_substring_number_from_name(code_->code, reinterpret_cast<PCRE2_SPTR32>(n.c_str()));
    return rc < 0 ? -1 : rc;
}

Text Regex::expand(TextView t, const Match& m, const Regex* names) {
    Text out;
    for (size_t i = 0; i < t.size(); ++i) {
        const char32_t c = t[i];
        if (c != U'\\' || i + 1 >= t.size()) {
            out.push_back(c);
            continue;
        }
        const char32_t d = t[++i];
        // A second digit is taken only if that group exists. With three groups, `\12` is group 1
        // followed by a literal "2"; with twelve it is group 12.
        if (d >= U'0' && d <= U'9') {
            size_t g = d - U'0';
            if (i + 1 < t.size() && t[i + 1] >= U'0' && t[i + 1] <= U'9' && g * 10 + (t[i + 1] - U'0') < m.size()) {
                g = g * 10 + (t[++i] - U'0');
            }
            if (g >= m.size()) throw RegexError("invalid group reference " + std::to_string(g));
            out += m.group(g);
        } else if (d == U'g' && i + 1 < t.size() && t[i + 1] == U'<') {
            const size_t close = t.find(U'>', i + 2);
            if (close == TextView::npos) throw RegexError("missing > in group reference");
            const Text name(t.substr(i + 2, close - i - 2));
            size_t g = 0;
            if (!name.empty() && all_digits(name)) {
                for (char32_t ch : name) g = g * 10 + (ch - U'0');
            } else {
                // Named references need the Regex that made the match; without `names` they end in
                // the error below.
                const int idx = names ? names->group_index(u8(name)) : -1;
                if (idx < 0) throw RegexError("unknown group name " + u8(name));
                g = static_cast<size_t>(idx);
            }
            if (g >= m.size()) throw RegexError("invalid group reference " + std::to_string(g));
            out += m.group(g);
            // Leaves `i` on the ">", and the loop's own increment steps past it.
            i = close;
        } else {
            switch (d) {
                case U'n':
                    out.push_back(U'\n');
                    break;
                case U't':
                    out.push_back(U'\t');
                    break;
                case U'r':
                    out.push_back(U'\r');
                    break;
                case U'f':
                    out.push_back(U'\f');
                    break;
                case U'v':
                    out.push_back(U'\v');
                    break;
                case U'a':
                    out.push_back(U'\a');
                    break;
                case U'b':
                    out.push_back(U'\b');
                    break;
                case U'\\':
                    out.push_back(U'\\');
                    break;
                default:
                    // Python keeps unknown escapes of non-letters; letters are errors.
                    if (is_ascii_letter(d)) throw RegexError(std::string("bad escape \\") + static_cast<char>(d));
                    out.push_back(U'\\');
                    out.push_back(d);
            }
        }
    }
    return out;
}

Text Regex::sub(TextView tmpl, const Text& s, size_t count) const {
    // A template is checked once, before any replacement, like Python does.
    return sub([&](const Match& m) { return expand(tmpl, m, this); }, s, count);
}

Text Regex::sub(const std::function<Text(const Match&)>& replacer, const Text& s, size_t count) const {
    Text out;
    Pos last = 0;
    size_t done = 0;
    // All matches are found before the first replacement, so replaced text is never searched
    // again.
    for (const Match& m : find_all(s)) {
        if (count && done >= count) break;
        out.append(s, static_cast<size_t>(last), static_cast<size_t>(m.start() - last));
        out += replacer(m);
        last = m.end();
        ++done;
    }
    out.append(s, static_cast<size_t>(last), Text::npos);
    return out;
}

// A match at either end leaves an empty piece there: splitting ",a" at `,` gives "" and "a".
// Without a match the whole subject is the only piece.
std::vector<Text> Regex::split(const Text& s) const {
    std::vector<Text> out;
    Pos last = 0;
    for (const Match& m : find_all(s)) {
        out.push_back(s.substr(static_cast<size_t>(last), static_cast<size_t>(m.start() - last)));
        last = m.end();
    }
    out.push_back(s.substr(static_cast<size_t>(last)));
    return out;
}

}  // namespace tovi
