/*
 * Converts between UTF-8 and code-point text, and gives that text Python-like searching, slicing,
 * splitting and character tests. Positions count code points, and the searches answer -1 when
 * nothing is found. The character tests ask ICU for Unicode properties or compare fixed ranges,
 * and the trimming and whole-text tests are built on them. Nothing here keeps state between calls,
 * so the functions can be called in any order.
 */
#include "engine/core/text.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cwchar>

namespace tovi {

// Never fails: a byte that starts no valid sequence becomes one U+FFFD and decoding resumes at the
// very next byte. E0 80 41 therefore gives two U+FFFD and then "A", so a broken sequence does not
// swallow the good character after it.
Text u32(std::string_view s) {
    Text out;
    out.reserve(s.size());
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        char32_t cp;
        int len;
        if (c < 0x80) {
            cp = c;
            len = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            len = 4;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The sequence is cut off by the end of the input; this test also keeps the loop below
        // from reading past it.
        if (i + len > n) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 0x29 =
            // 0xE9.
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // A value written with more bytes than it needs is refused, such as C0 80 for zero. The
        // next test also refuses surrogates, such as ED A0 80 for U+D800.
        const bool overlong = (len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
        if (!ok || overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += len;
    }
    return out;
}

std::string u8(TextView t) {
    std::string out;
    out.reserve(t.size());
    for (char32_t c : t) {
        if (c < 0x80)
            out.push_back(static_cast<char>(c));
        else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            // Surrogates have no UTF-8 form, so they are swapped for U+FFFD before the bytes are
            // built. Values above U+10FFFF get the same replacement below, which keeps the output
            // valid UTF-8.
            if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c <= 0x10FFFF) {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out += "\xEF\xBF\xBD";
        }
    }
    return out;
}

// A negative `from` counts from the end and stops at 0. An empty needle is found at `from` itself,
// but a `from` beyond the end gives -1 even then.
Pos find(TextView text, TextView needle, Pos from) {
    const Pos n = static_cast<Pos>(text.size());
    if (from < 0) from = std::max<Pos>(0, n + from);
    if (from > n) return -1;
    const size_t m = needle.size();
    if (m == 0) return from;
    if (static_cast<size_t>(n - from) < m) return -1;
    // wchar_t is 32 bits here, so glibc's vectorised wmemchr/wmemcmp serve
    // for the first-character scan and the comparison.
    static_assert(sizeof(wchar_t) == sizeof(char32_t));
    const auto* base = reinterpret_cast<const wchar_t*>(text.data());
    const auto* want = reinterpret_cast<const wchar_t*>(needle.data());
    const wchar_t* p = base + from;
    // The last place where the whole needle still fits: index 3 for a needle of 2 in a text of 5.
    // The length test above ensures that it does not lie before the starting point.
    const wchar_t* last = base + (n - static_cast<Pos>(m));
    while (p <= last) {
        p = std::wmemchr(p, want[0], static_cast<size_t>(last - p) + 1);
        if (p == nullptr) return -1;
        if (std::wmemcmp(p + 1, want + 1, m - 1) == 0) return static_cast<Pos>(p - base);
        ++p;
    }
    return -1;
}

Pos rfind(TextView text, TextView needle) {
    const auto r = text.rfind(needle);
    return r == TextView::npos ? -1 : static_cast<Pos>(r);
}

bool starts_with(TextView text, TextView prefix) { return text.starts_with(prefix); }
bool ends_with(TextView text, TextView suffix) { return text.ends_with(suffix); }

// Negative bounds count from the end and bounds beyond the text are pulled in, so no input throws.
// slice("abcde", -3, -1) becomes 2 to 4 and gives "cd"; crossed bounds give empty text.
Text slice(TextView text, Pos from, Pos to) {
    const Pos n = static_cast<Pos>(text.size());
    if (from < 0) from = std::max<Pos>(0, n + from);
    if (to < 0) to = std::max<Pos>(0, n + to);
    from = std::min(from, n);
    to = std::min(to, n);
    if (to <= from) return {};
    return Text(text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)));
}

Text slice(TextView text, Pos from) { return slice(text, from, static_cast<Pos>(text.size())); }

// A negative `count` replaces every hit and 0 replaces none, unlike Regex::sub, where 0 means
// every match.
Text replace(TextView text, TextView from, TextView to, Pos count) {
    if (from.empty()) {
        // Python inserts `to` between every character (and at both ends).
        Text out;
        Pos done = 0;
        for (size_t i = 0; i <= text.size(); ++i) {
            // "ab" with "-" becomes "-a-b-", and with a count of 1 it becomes "-ab".
            if (count < 0 || done < count) {
                out += to;
                ++done;
            }
            if (i < text.size()) out.push_back(text[i]);
        }
        return out;
    }
    Text out;
    size_t pos = 0;
    Pos done = 0;
    while (count < 0 || done < count) {
        const size_t hit = text.find(from, pos);
        if (hit == TextView::npos) break;
        out.append(text.substr(pos, hit - pos));
        out.append(to);
        // Continues behind the hit, so hits do not overlap: replacing "aa" by "b" in "aaa" gives
        // "ba".
        pos = hit + from.size();
        ++done;
    }
    out.append(text.substr(pos));
    return out;
}

// Counts hits that do not overlap, so "aa" occurs once in "aaa". An empty needle counts the gaps
// around the characters, as many as replace() would fill.
Pos count(TextView text, TextView needle) {
    if (needle.empty()) return static_cast<Pos>(text.size()) + 1;
    Pos n = 0;
    size_t pos = 0;
    while ((pos = text.find(needle, pos)) != TextView::npos) {
        ++n;
        pos += needle.size();
    }
    return n;
}

// There is always at least one part: empty text gives one empty part, and ",a," at "," gives "",
// "a", "". An empty separator leaves the text whole.
std::vector<Text> split(TextView text, TextView sep) {
    std::vector<Text> parts;
    if (sep.empty()) {
        parts.emplace_back(text);
        return parts;
    }
    size_t pos = 0;
    while (true) {
        const size_t hit = text.find(sep, pos);
        if (hit == TextView::npos) {
            parts.emplace_back(text.substr(pos));
            break;
        }
        parts.emplace_back(text.substr(pos, hit - pos));
        pos = hit + sep.size();
    }
    return parts;
}

Text join(const std::vector<Text>& parts, TextView sep) {
    Text out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += sep;
        out += parts[i];
    }
    return out;
}

// Both tests are needed: a no-break space is a space separator without a white-space direction,
// while tab and newline are control characters known only by their direction class.
bool is_space(char32_t c) {
    if (u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR) return true;
    const auto bidi = u_charDirection(static_cast<UChar32>(c));
    return bidi == U_WHITE_SPACE_NEUTRAL || bidi == U_BLOCK_SEPARATOR || bidi == U_SEGMENT_SEPARATOR;
}

// Wider than is_decimal(): "²" and "①" count as digits here but not there. Fractions such as "½"
// are neither.
bool is_digit(char32_t c) {
    const auto nt = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE);
    return nt == U_NT_DECIMAL || nt == U_NT_DIGIT;
}

bool is_decimal(char32_t c) { return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER; }

bool is_alpha(char32_t c) {
    switch (u_charType(static_cast<UChar32>(c))) {
        case U_UPPERCASE_LETTER:
        case U_LOWERCASE_LETTER:
        case U_TITLECASE_LETTER:
        case U_MODIFIER_LETTER:
        case U_OTHER_LETTER:
            return true;
        default:
            return false;
    }
}

// Covers single jamo as well as whole syllables, so a lone "ㄱ" (U+3131) passes.
bool is_hangul(char32_t c) {
    return (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) ||
           (c >= 0xA960 && c <= 0xA97F) || (c >= 0xD7B0 && c <= 0xD7FF);
}

// Beyond ASCII, a letter here is a character whose upper and lower case differ. "é" passes, while
// Hangul, which has no case, does not, although is_alpha() accepts it.
bool is_letter(char32_t c) {
    if (c < 0x80) return is_ascii_letter(c);
    if (c > 0x10FFFF) return false;
    UChar one[2];
    int32_t n = 0;
    // A code point above U+FFFF takes two UTF-16 units, hence the array of two.
    U16_APPEND_UNSAFE(one, n, static_cast<UChar32>(c));
    UChar upper[8], lower[8];
    UErrorCode e1 = U_ZERO_ERROR, e2 = U_ZERO_ERROR;
    const int32_t nu = u_strToUpper(upper, 8, one, n, "", &e1);
    const int32_t nl = u_strToLower(lower, 8, one, n, "", &e2);
    if (U_FAILURE(e1) || U_FAILURE(e2)) return false;
    // Lengths are compared first because a case mapping can grow: "ß" becomes "SS". It also keeps
    // std::equal within the units that were written.
    return nu != nl || !std::equal(upper, upper + nu, lower);
}

// Characters without case are ignored, but at least one capital is required: "A1" passes, while
// "12", "Ab" and empty text do not.
bool is_capital_run(TextView t) {
    bool upper = false;
    for (char32_t c : t) {
        const auto cp = static_cast<UChar32>(c);
        if (u_hasBinaryProperty(cp, UCHAR_LOWERCASE) || u_charType(cp) == U_TITLECASE_LETTER) return false;
        upper = upper || u_hasBinaryProperty(cp, UCHAR_UPPERCASE);
    }
    return upper;
}

bool is_choice_number(char32_t c) { return c >= 0x2460 && c <= 0x2464; }

bool is_ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The explicit empty test is needed because std::all_of is true for an empty range.
bool all_digits(TextView t) { return !t.empty() && std::all_of(t.begin(), t.end(), is_digit); }
bool all_space(TextView t) { return !t.empty() && std::all_of(t.begin(), t.end(), is_space); }

Text strip(TextView t) { return lstrip(rstrip(t)); }

Text lstrip(TextView t) {
    size_t i = 0;
    while (i < t.size() && is_space(t[i])) ++i;
    return Text(t.substr(i));
}

Text rstrip(TextView t) {
    size_t n = t.size();
    while (n > 0 && is_space(t[n - 1])) --n;
    return Text(t.substr(0, n));
}

namespace {
// The root locale keeps the result independent of the machine's language settings. The length may
// change, as with "ß" to "SS", so positions in the input need not hold in the result.
Text case_map(TextView t, bool upper) {
    const std::string s = u8(t);
    icu::UnicodeString us = icu::UnicodeString::fromUTF8(s);
    if (upper)
        us.toUpper(icu::Locale::getRoot());
    else
        us.toLower(icu::Locale::getRoot());
    std::string out;
    us.toUTF8String(out);
    return u32(out);
}
}  // namespace

Text to_lower(TextView t) { return case_map(t, false); }
Text to_upper(TextView t) { return case_map(t, true); }

}  // namespace tovi
