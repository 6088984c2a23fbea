/*
 * Rewrites the equation text one kind of construct at a time, mostly by finding a command, asking
 * the matcher for the end of its brace group and editing both ends. Where a loop edits in place,
 * the far end is changed first so that the command's position stays valid, and the next search
 * resumes near the last rewrite to catch nested constructs. The escape phase turns the remaining
 * backslashes into blanks, so phases that look for commands have to run before it. Pass limits
 * leave surplus constructs unconverted.
 */
#include "engine/equation/text_phases.h"

#include <array>
#include <set>
#include <string_view>

#include "engine/core/regex.h"
#include "engine/equation/bracket.h"
#include "engine/equation/text_edit.h"

namespace tovi::eq {
namespace {

bool letter_at(TextView t, Pos i) { return i >= 0 && i < static_cast<Pos>(t.size()) && is_ascii_letter(t[i]); }

// Number of occurrences of a command name that no ASCII letter follows.
Pos count_command(TextView t, TextView name) {
    Pos n = 0;
    for (Pos p = find_command(t, name); p >= 0; p = find_command(t, name, p + static_cast<Pos>(name.size()))) ++n;
    return n;
}

}  // namespace

Pos find_command(TextView text, TextView name, Pos from) {
    for (Pos p = find(text, name, from); p >= 0; p = find(text, name, p + 1)) {
        // A rejected hit only moves the search on: in "\dots \dot{x}" the name "\dot" is found at
        // 6. Hangul after a name does not reject it, as only ASCII letters count.
        if (!letter_at(text, p + static_cast<Pos>(name.size()))) return p;
    }
    return -1;
}

void replace_in(Text& text, TextView from, TextView to) {
    if (from.empty() || text.find(from) == Text::npos) return;
    text = replace(text, from, to);
}

Text arrows_with_text(Text text) {
    static constexpr TextView kCmd = U"\\xrightarrow";
    int passes = 0;
    // The search restarts at p, so an arrow nested in the text above another one is still found.
    for (Pos p = find(text, kCmd); p >= 0 && passes < kMaxPasses; p = find(text, kCmd, p), ++passes) {
        const TextView s = TextView(text).substr(static_cast<size_t>(p));
        // The command name is 12 characters long, so index 12 holds the optional bracket.
        if (s.size() > 12 && s[12] == U'[') {
            const Pos c = 괄호(s, U"[", U"]", 12);
            const Text below = slice(s, 13, c - 1);
            // s without the bracket group: the command, then what follows "]".
            const Pos rest = std::min<Pos>(c, static_cast<Pos>(s.size()));
            const Pos d = find(s, U"{", rest);
            Text above;
            Pos e = static_cast<Pos>(s.size());
            if (d >= 0) {
                // Positions in s count from p, so e is also the number of characters to replace in
                // the text. "\xrightarrow[b]{a}" becomes " ~REL rarrow  {a}{b}~", with the upper
                // text first.
                e = brace_group_end(s, d);
                above = slice(s, d, e);
            }
            text.replace(static_cast<size_t>(p), static_cast<size_t>(e),
                         U" ~REL rarrow  " + above + U"{" + below + U"}~");
        } else {
            const Pos e = brace_group_end(text, p);
            // A lower group is supplied unless a "{" stands within the next two characters, which
            // allows for one blank. "\xrightarrow{a}" becomes " ~REL rarrow{a}{`}~".
            if (!contains(slice(text, e, e + 2), U"{")) text.insert(static_cast<size_t>(e), U"{`}~");
            text.replace(static_cast<size_t>(p), kCmd.size(), U" ~REL rarrow");
        }
    }
    return text;
}

std::optional<TextCommand> find_text_command(TextView text, Pos from) {
    static const std::set<Text> kFontForms = {U"bf", U"it", U"rm", U"sf", U"tt", U"up", U"normal", U"md", U"sc", U"sl"};
    for (Pos p = find(text, U"\\text", from); p >= 0; p = find(text, U"\\text", p + 1)) {
        Pos end = p + 5;
        while (letter_at(text, end)) ++end;
        // No letter follows, so this is "\text" itself. Otherwise the whole run of letters must be
        // a known font form: "\textbf" gives length 7, while "\textstyle" is passed over.
        if (end == p + 5) return TextCommand{p, 5};
        if (kFontForms.count(Text(text.substr(static_cast<size_t>(p + 5), static_cast<size_t>(end - p - 5))))) {
            return TextCommand{p, end - p};
        }
    }
    return std::nullopt;
}

bool hangul_split_allowed(TextView text) {
    // These are matched as plain substrings, so "matrix" also covers "\pmatrix".
    static constexpr std::array<TextView, 6> kKeep = {U"cases{", U"longdiv", U"matrix",
                                                      U"rpile",  U"lpile",   U"_{\\text"};
    for (const auto& k : kKeep) {
        if (contains(text, k)) return false;
    }
    return true;
}

bool at_top_level(TextView text, Pos at) {
    // A position outside the text is clipped, so a negative one gives an empty head and counts as
    // top level.
    const TextView head = text.substr(0, static_cast<size_t>(std::clamp<Pos>(at, 0, static_cast<Pos>(text.size()))));
    Pos depth = 0;
    for (char32_t c : head) {
        // Escaped braces count as well, so a position after "\{" is not top level until a "}"
        // follows.
        if (c == U'{') ++depth;
        if (c == U'}') --depth;
    }
    // Whole-name counting keeps "\leftarrow" from passing for an open "\left".
    return depth == 0 && count_command(head, U"\\left") == count_command(head, U"\\right");
}

Text parentheses_into_text(const Text& text) {
    if (!contains(text, U"(\\text")) return text;
    // The lazy group stops at the first "})": "(\text{a})" becomes "\text {(a)}". The substring
    // test above spares texts without the pattern the regex search.
    static const Regex re(TextView(U"\\(\\\\text\\s*\\{(.*?)\\}\\)"));
    return re.sub(U"\\\\text {(\\1)}", text);
}

Text space_out_text_command(Text text, const TextCommand& cmd) {
    const Pos from = cmd.at + cmd.length;
    const Pos e = brace_group_end(text, from);
    // Blanks are widened before the characters are spaced, or the separators added below would be
    // widened too. The group keeps its braces: "\text{ab}" becomes "{ a b }".
    const Text group =
        replace(TextView(text).substr(static_cast<size_t>(from), static_cast<size_t>(e - from)), U" ", U" `` ");
    Text spaced;
    spaced.reserve(group.size() * 2);
    for (size_t i = 0; i < group.size(); ++i) {
        if (i) spaced.push_back(U' ');
        spaced.push_back(group[i]);
    }
    text.replace(static_cast<size_t>(cmd.at), static_cast<size_t>(e - cmd.at), spaced);
    return text;
}

Text space_sub_sup(Text text) {
    if (!contains(text, U"}^{")) return text;
    // Only subscripts of at most two characters match; "_{abc}^{" stays.
    static const Regex re(TextView(U"_\\{.?.?\\}\\^\\{"));
    std::vector<Text> hits;
    for (const auto& m : re.find_all(text)) hits.push_back(m.group());
    std::set<Text> done;
    for (const auto& hit : hits) {
        // Replacing one matched text everywhere once covers its later matches.
        if (!done.insert(hit).second) continue;
        // The limit counts distinct matched texts, not their occurrences.
        if (done.size() > static_cast<size_t>(kMaxPasses)) break;
        text = replace(text, hit, replace(hit, U"}^{", U"} ^{`"));
    }
    return text;
}

Text drop_font_commands(Text text) {
    // The order matters: a longer form comes before its own prefix, or "\mathrm" would consume the
    // start of "\mathrm{~" and that step would never match.
    static constexpr std::array<std::pair<TextView, TextView>, 9> kSteps = {{
        {U"\\mathrm{~", U"{~"},
        {U"\\mathrm", U" "},
        {U"\\operatorname ", U" "},
        {U"\\operatorname", U" "},
        {U"\\mathbb", U""},
        {U"\\mathcal", U""},
        {U"\\mathtt", U""},
        {U"\\mathfrak", U""},
        {U"\\mathscr", U""},
    }};
    // Each command in the table starts with "\m" or "\o", so a text without either is returned
    // early. A new step with another initial needs this test widened.
    if (!contains(text, U"\\m") && !contains(text, U"\\o")) return text;
    for (const auto& [from, to] : kSteps) replace_in(text, from, to);
    return text;
}

Text font_keywords_before_table(Text text) {
    // Taking the blank after "\operatorname" along makes "\operatorname {sin}" into "rm{sin}", the
    // joined form that roman_groups searches for.
    static constexpr std::array<std::pair<TextView, TextView>, 4> kSteps = {{
        {U"\\mathrm{~", U"rm{"},
        {U"\\mathrm", U"rm"},
        {U"\\operatorname ", U"rm"},
        {U"\\operatorname", U"rm"},
    }};
    if (!contains(text, U"\\m") && !contains(text, U"\\o")) return text;
    for (const auto& [from, to] : kSteps) replace_in(text, from, to);
    return text;
}

Text font_keywords_after_table(Text text) {
    // "\mathbb R" must precede "\mathbb", which would otherwise turn it into "bold R".
    static constexpr std::array<std::pair<TextView, TextView>, 7> kSteps = {{
        {U"\\mathtt", U""},
        {U"\\mathcal", U""},
        {U"\\mathfrak", U""},
        {U"\\mathbf", U" bold "},
        {U"\\boldsymbol", U" bold "},
        {U"\\mathbb R", U"ℝ"},
        {U"\\mathbb", U"bold"},
    }};
    if (!contains(text, U"\\m") && !contains(text, U"\\b")) return text;
    for (const auto& [from, to] : kSteps) replace_in(text, from, to);
    return text;
}

Text accents(Text text) {
    struct Accent {
        TextView name;
        TextView opening;
    };
    static constexpr std::array<Accent, 5> kAccents = {{
        {U"\\ddot", U"{ddot"},
        {U"\\dot", U"{dot"},
        {U"\\bar", U"{bar"},
        {U"\\overline", U"{bar"},
        {U"\\widehat", U"{bar "},
    }};
    for (const auto& a : kAccents) {
        const Pos len = static_cast<Pos>(a.name.size());
        int passes = 0;
        // Nothing before an occurrence holds the command, so each search
        // starts where the last rewrite began.
        for (Pos p = find_command(text, a.name); p >= 0 && passes < kMaxPasses;
             p = find_command(text, a.name, p), ++passes) {
            const Pos e = brace_group_end(text, p);
            // The matcher gives the text's length for an unclosed group and for one closing on the
            // last character; only the unclosed one stops the loop.
            if (e == static_cast<Pos>(text.size()) && !brace_group_closes(text, p)) break;
            // The opening text brings its own "{", and this brace pairs with it: "\bar{x}" becomes
            // "{bar{x}}".
            text.insert(static_cast<size_t>(e), 1, U'}');
            text.replace(static_cast<size_t>(p), static_cast<size_t>(len), a.opening);
        }
    }
    return text;
}

Text aligned_groups(Text text) {
    static constexpr TextView kCmd = U"\\begin{aligned}";
    for (int passes = 0; passes < kMaxPasses && contains(text, U"\\begin{aligned}{"); ++passes) {
        const Pos p = find(text, kCmd);
        const Pos e = brace_group_end(text, p + 15);
        // The closing brace goes first because erasing the front would shift it. For
        // "\begin{aligned}{x}" e is 18, so index 17 is erased, then the first 16 characters,
        // leaving "x".
        if (e - 1 >= p + 16) text.erase(static_cast<size_t>(e - 1), 1);
        text.erase(static_cast<size_t>(p), 16);
    }
    return text;
}

Text escapes(Text text) {
    replace_in(text, U"\\|", U" DLINE ");
    replace_in(text, U"\\begin{aligned}", U"");
    replace_in(text, U"\\end{aligned}", U"");
    replace_in(text, U"\\end{array}", U"");
    // Row breaks go before the two-character escapes below; otherwise the second backslash of
    // "\\," would be read as part of a "\,".
    replace_in(text, U"\\\\", U"#");
    // A "\p" break goes; "\pi", "\pm", "\partial" and the like keep their names.
    if (find_command(text, U"\\p") >= 0) text = remove_break_p(text);
    replace_in(text, U"\\,", U"`");
    replace_in(text, U"\\;", U"``");
    replace_in(text, U"\\quad", U"````");
    replace_in(text, U"\\qquad", U"````````");
    replace_in(text, U"$_", U" $`_ ");
    // Has to stay last, since the steps above recognise their commands by the backslash. "\pi"
    // ends as " pi".
    replace_in(text, U"\\", U" ");
    return text;
}

Text roman_groups(Text text) {
    int passes = 0;
    // The search steps back two characters because the new "{" can complete another match:
    // "rmrm{x}" becomes "rm{rm x} it ", whose "rm{" starts before p.
    for (Pos p = find(text, U"rm{"); p >= 0 && passes < kMaxPasses;
         p = find(text, U"rm{", std::max<Pos>(0, p - 2)), ++passes) {
        const Pos e = 괄호(text, U"rm{", U"}", p);
        text.insert(static_cast<size_t>(std::min<Pos>(e, static_cast<Pos>(text.size()))), U" it ");
        text.replace(static_cast<size_t>(p), 3, U"{rm ");
    }
    return text;
}

}  // namespace tovi::eq
