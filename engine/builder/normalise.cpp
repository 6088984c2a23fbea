/*
 * Rewrites question text and table bodies by ordered lists of literal replacements. Each pair
 * works on the result of the one before, so the order of the entries is part of the behaviour.
 * blank_after() does what a plain pair cannot: it inserts a blank depending on the character that
 * follows. normalise() runs its clean-up of blanks last, because earlier steps create some of the
 * blanks it removes.
 */
#include "engine/builder/normalise.h"

#include <array>

namespace tovi::typeset {
namespace {

struct Rewrite {
    const char32_t* from;
    const char32_t* to;
};

Text apply(Text t, std::initializer_list<Rewrite> steps) {
    for (const auto& s : steps) t = replace(t, s.from, s.to);
    return t;
}

// `prefix` directly followed by a character that is not white space gets a
// blank between the two. Matches do not overlap: the character after the
// prefix belongs to the match, as in a pattern `prefix(\S)`.
Text blank_after(const Text& t, TextView prefix) {
    const TextView all(t);
    const size_t n = prefix.size();
    size_t at = all.find(prefix);
    // Every question runs sixteen of these over its text; most find nothing.
    if (at == TextView::npos) return t;
    Text out;
    out.reserve(t.size() + 8);
    size_t i = 0;
    for (; at != TextView::npos; at = all.find(prefix, i)) {
        // A prefix at the very end of the text or already followed by white space is left alone:
        // "①가" becomes "① 가", while "① 가" stays.
        if (at + n < all.size() && !is_space(all[at + n])) {
            out.append(all.substr(i, at - i));
            out.append(prefix);
            out.push_back(U' ');
            out.push_back(all[at + n]);
            // Goes on behind the character that was copied, so that character cannot start a match
            // of its own: "①①가" becomes "① ①가".
            i = at + n + 1;
        } else {
            // Not a match: its first character is passed, as a scan would.
            out.append(all.substr(i, at + 1 - i));
            i = at + 1;
        }
    }
    out.append(all.substr(i));
    return out;
}

constexpr std::array<const char32_t*, 17> kParticles = {U"은", U"는",   U"이고", U"가", U"의", U"으로",
                                                        U"에", U"로",   U"과",   U"를", U"와", U"을",
                                                        U"도", U"에서", U"서",   U"라", U"인"};

}  // namespace

Text normalise(TextView input, bool oen) {
    Text t = replace(input, U"  ", U" ");
    for (const char32_t* p : kParticles) {
        // A particle standing between blanks is joined to the word before it: "값 은 크다" becomes "값은
        // 크다".
        const Text spaced = Text(U" ") + p + U" ";
        // Keeps the blank behind the particle. Two particles in a row share that blank, so one
        // pass can miss the second, hence the repetition; every pass removes blanks, so it ends.
        const Text glued = Text(p) + U" ";
        while (contains(t, spaced)) t = replace(t, spaced, glued);
    }
    // The bracketed form has to go first. The second pair would shorten its double \p, and the
    // first would no longer match.
    t = apply(std::move(t), {{U"\\[\\p\\p\\]", U""}, {U"\\p\\p", U"\\p"}});
    if (!oen) t = apply(std::move(t), {{U"\\n\\::보기④", U"\\::보기④"}, {U"\\p\\::보기④", U"\\::보기④"}});
    // The consonants are brought to the compatibility letters that the loop below searches for. A
    // full-width stop or comma already brings its own blank, so blank_after() adds no second one.
    t = apply(std::move(t),
              {{U"@subsup{}", U""},      {U"\u1100", U"\u3131"}, {U"\u1102", U"\u3134"},
               {U"\u1103", U"\u3137"},   {U"\u1105", U"\u3139"}, {U"\\p\\[", U"\\["},
               {U"\\n\\[", U"\\["},      {U"\\]\\p", U"\\]"},    {U"\\]\\n", U"\\]"},
               {U"llcorner", U"\u3134"}, {U"$&", U"$ &"},        {U"\uFF0E", U". "},
               {U"\uFF0C", U", "},       {U"\uFF1A", U":"},      {U"\uFF1B", U";"},
               {U"\uFF1F", U"?"},        {U"\uFF01", U"!"},      {U"\u201C", U"\""},
               {U"\u201D", U"\""},       {U"\uFF3D", U"]"},      {U"\uFF3B", U"["},
               {U"\u3015", U"]"},        {U"\u3014", U"["},      {U"\\begin{aligned}$", U"$\\begin{aligned}"}});
    for (const char32_t* j : {U"\u3131.", U"\u3134.", U"\u3137.", U"\u3139.", U"\u3141.", U"\u3142."}) {
        t = blank_after(t, j);
    }
    for (const char32_t* s : {U"(가)", U"(나)", U"(다)", U"(라)", U"(마)"}) t = blank_after(t, s);
    for (const char32_t* c : {U"①", U"②", U"③", U"④", U"⑤"}) t = blank_after(t, c);
    // Takes back unwanted blanks from the steps above: "((가))" has become "((가) )" and is closed
    // up again, and a full-width comma followed by a blank has left two.
    return apply(std::move(t), {{U"( (", U"(("}, {U") )", U"))"}, {U" ,", U","}, {U",  ", U", "}, {U". )", U".)"}});
}

Text table_body_rewrites(TextView input) {
    Text t = apply(Text(input), {{U"\\::보기", U""},
                                 {U"\\n\\hline", U"\\hline"},
                                 {U"\\p\\hline", U"\\hline"},
                                 {U"\\hline ", U"\\hline"},
                                 {U"\\n\\end{tabular}", U"\\end{tabular}"},
                                 {U"\\p\\end{tabular}", U"\\end{tabular}"},
                                 {U"\\\\", U" \\\\"}});
    // Tested last, as removing the marker in the first pair can bring a \p to the front. Only one
    // is dropped, two characters long.
    if (starts_with(t, U"\\p")) t = slice(t, 2);
    return t;
}

}  // namespace tovi::typeset
