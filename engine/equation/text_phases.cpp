#include "engine/equation/text_phases.h"

#include <array>
#include <set>
#include <string_view>

#include "engine/core/regex.h"
#include "engine/equation/bracket.h"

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

Pos brace_group_end(TextView text, Pos from) {
    const Pos len = static_cast<Pos>(text.size());
    Pos s = from < 0 ? std::max<Pos>(0, len + from) : from;
    if (s >= len) return len;
    const size_t open = text.find(U'{', static_cast<size_t>(s));
    if (open == TextView::npos) return len;
    // A "}" before the first "{" blocks the matcher in its own way.
    if (text.substr(static_cast<size_t>(s), open - static_cast<size_t>(s)).find(U'}') != TextView::npos) {
        return 괄호(text, U"{", U"}", from);
    }
    int depth = 0;
    Pos last_close = -1;
    for (size_t i = open; i < text.size(); ++i) {
        if (text[i] == U'{') {
            ++depth;
        } else if (text[i] == U'}') {
            last_close = static_cast<Pos>(i);
            if (--depth == 0) return last_close + 1;
        }
    }
    return last_close < 0 ? len : last_close + 1;
}

Pos find_command(TextView text, TextView name, Pos from) {
    for (Pos p = find(text, name, from); p >= 0; p = find(text, name, p + 1)) {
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
    for (Pos p = find(text, kCmd); p >= 0; p = find(text, kCmd)) {
        Text s = slice(text, p);
        if (s.size() > 12 && s[12] == U'[') {
            const Pos c = 괄호(s, U"[", U"]", 12);
            const Text below = slice(s, 13, c - 1);
            s = slice(s, 0, 12) + slice(s, c);
            const Pos d = find(s, U"{");
            Text above;
            Pos e = static_cast<Pos>(s.size());
            if (d >= 0) {
                e = brace_group_end(s, d);
                above = slice(s, d, e);
            }
            text = slice(text, 0, p) + U" ~REL rarrow  " + above + U"{" + below + U"}~" + slice(s, e);
        } else {
            const Pos e = brace_group_end(text, p);
            if (!contains(slice(text, e, e + 2), U"{")) text.insert(static_cast<size_t>(e), U"{`}~");
            text = replace(text, kCmd, U" ~REL rarrow", 1);
        }
    }
    return text;
}

std::optional<TextCommand> find_text_command(TextView text, Pos from) {
    static const std::set<Text> kFontForms = {U"bf", U"it", U"rm", U"sf", U"tt", U"up", U"normal", U"md", U"sc", U"sl"};
    for (Pos p = find(text, U"\\text", from); p >= 0; p = find(text, U"\\text", p + 1)) {
        Pos end = p + 5;
        while (letter_at(text, end)) ++end;
        if (end == p + 5) return TextCommand{p, 5};
        if (kFontForms.count(Text(text.substr(static_cast<size_t>(p + 5), static_cast<size_t>(end - p - 5))))) {
            return TextCommand{p, end - p};
        }
    }
    return std::nullopt;
}

bool hangul_split_allowed(TextView text) {
    static constexpr std::array<TextView, 6> kKeep = {U"cases{", U"longdiv", U"matrix", U"rpile", U"lpile", U"_{\\text"};
    for (const auto& k : kKeep) {
        if (contains(text, k)) return false;
    }
    return true;
}

bool at_top_level(TextView text, Pos at) {
    const TextView head = text.substr(0, static_cast<size_t>(std::clamp<Pos>(at, 0, static_cast<Pos>(text.size()))));
    Pos depth = 0;
    for (char32_t c : head) {
        if (c == U'{') ++depth;
        if (c == U'}') --depth;
    }
    return depth == 0 && count_command(head, U"\\left") == count_command(head, U"\\right");
}

Text parentheses_into_text(const Text& text) {
    if (!contains(text, U"(\\text")) return text;
    static const Regex re(TextView(U"\\(\\\\text\\s*\\{(.*?)\\}\\)"));
    return re.sub(U"\\\\text {(\\1)}", text);
}

Text space_out_text_command(const Text& text, const TextCommand& cmd) {
    const Pos from = cmd.at + cmd.length;
    const Pos e = brace_group_end(text, from);
    const Text group = replace(slice(text, from, e), U" ", U" `` ");
    Text spaced;
    spaced.reserve(group.size() * 2);
    for (size_t i = 0; i < group.size(); ++i) {
        if (i) spaced.push_back(U' ');
        spaced.push_back(group[i]);
    }
    return slice(text, 0, cmd.at) + spaced + slice(text, e);
}

Text space_sub_sup(Text text) {
    if (!contains(text, U"}^{")) return text;
    static const Regex re(TextView(U"_\\{.?.?\\}\\^\\{"));
    std::vector<Text> hits;
    for (const auto& m : re.find_all(text)) hits.push_back(m.group());
    std::set<Text> done;
    for (const auto& hit : hits) {
        // Replacing one matched text everywhere once covers its later matches.
        if (!done.insert(hit).second) continue;
        text = replace(text, hit, replace(hit, U"}^{", U"} ^{`"));
    }
    return text;
}

Text drop_font_commands(Text text) {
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
    for (const auto& [from, to] : kSteps) replace_in(text, from, to);
    return text;
}

Text font_keywords_before_table(Text text) {
    static constexpr std::array<std::pair<TextView, TextView>, 4> kSteps = {{
        {U"\\mathrm{~", U"rm{"},
        {U"\\mathrm", U"rm"},
        {U"\\operatorname ", U"rm"},
        {U"\\operatorname", U"rm"},
    }};
    for (const auto& [from, to] : kSteps) replace_in(text, from, to);
    return text;
}

Text font_keywords_after_table(Text text) {
    static constexpr std::array<std::pair<TextView, TextView>, 7> kSteps = {{
        {U"\\mathtt", U""},
        {U"\\mathcal", U""},
        {U"\\mathfrak", U""},
        {U"\\mathbf", U" bold "},
        {U"\\boldsymbol", U" bold "},
        {U"\\mathbb R", U"ℝ"},
        {U"\\mathbb", U"bold"},
    }};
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
        // Nothing before an occurrence holds the command, so each search
        // starts where the last rewrite began.
        for (Pos p = find_command(text, a.name); p >= 0; p = find_command(text, a.name, p)) {
            const Pos e = brace_group_end(text, p);
            if (e == static_cast<Pos>(text.size())) break;
            text = slice(text, 0, p) + Text(a.opening) + slice(text, p + len, e) + U"}" + slice(text, e);
        }
    }
    return text;
}

Text aligned_groups(Text text) {
    while (contains(text, U"\\begin{aligned}{")) {
        const Pos p = find(text, U"\\begin{aligned}");
        const Pos e = brace_group_end(text, p + 15);
        text = slice(text, 0, p) + slice(text, p + 16, e - 1) + slice(text, e);
    }
    return text;
}

Text escapes(Text text) {
    replace_in(text, U"\\|", U" DLINE ");
    replace_in(text, U"\\begin{aligned}", U"");
    replace_in(text, U"\\end{aligned}", U"");
    replace_in(text, U"\\end{array}", U"");
    replace_in(text, U"\\\\", U"#");
    // A "\p" break goes; "\pi", "\pm", "\partial" and the like keep their names.
    if (find_command(text, U"\\p") >= 0) {
        Text out;
        out.reserve(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == U'\\' && i + 1 < text.size() && text[i + 1] == U'p' && !letter_at(text, static_cast<Pos>(i) + 2)) {
                ++i;
                continue;
            }
            out.push_back(text[i]);
        }
        text = std::move(out);
    }
    replace_in(text, U"\\,", U"`");
    replace_in(text, U"\\;", U"``");
    replace_in(text, U"\\quad", U"````");
    replace_in(text, U"\\qquad", U"````````");
    replace_in(text, U"$_", U" $`_ ");
    replace_in(text, U"\\", U" ");
    return text;
}

Text roman_groups(Text text) {
    for (Pos p = find(text, U"rm{"); p >= 0; p = find(text, U"rm{")) {
        const Pos e = 괄호(text, U"rm{", U"}", p);
        text.insert(static_cast<size_t>(std::min<Pos>(e, static_cast<Pos>(text.size()))), U" it ");
        text.replace(static_cast<size_t>(p), 3, U"{rm ");
    }
    return text;
}

}  // namespace tovi::eq
