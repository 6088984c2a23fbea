/*
 * Walks a text from left to right while counting dollars and "\[" or "\]", so that a marker is
 * matched only where both counts are even.
 */
#include "engine/result/math_parity.h"

namespace tovi::result {
namespace {

struct Parity {
    size_t dollars = 0;
    size_t brackets = 0;
    bool outside() const { return dollars % 2 == 0 && brackets % 2 == 0; }
    void step(TextView t, size_t i) {
        if (t[i] == U'$' && !escaped(t, i))
            ++dollars;
        else if (t[i] == U'\\' && i + 1 < t.size() && (t[i + 1] == U'[' || t[i + 1] == U']'))
            ++brackets;
    }
};

// Near the end of the text, compare sees a shorter piece, which cannot equal the needle.
bool at(TextView t, size_t i, TextView needle) { return t.compare(i, needle.size(), needle) == 0; }

}  // namespace

bool escaped(TextView t, size_t i) {
    size_t n = 0;
    while (n < i && t[i - 1 - n] == U'\\') ++n;
    return n % 2 == 1;
}

Text replace_outside_math(TextView t, TextView from, TextView to) {
    // An empty from would match without moving i, and the loop would not end.
    if (from.empty()) return Text(t);
    Text out;
    out.reserve(t.size());
    Parity p;
    size_t i = 0;
    while (i < t.size()) {
        if (p.outside() && at(t, i, from)) {
            out += to;
            // Steps over the replaced characters of the input, so a dollar inside from still
            // counts.
            for (size_t j = i; j < i + from.size(); ++j) p.step(t, j);
            i += from.size();
            continue;
        }
        out.push_back(t[i]);
        p.step(t, i);
        ++i;
    }
    return out;
}

bool contains_outside_math(TextView t, TextView needle) {
    if (needle.empty()) return true;
    Parity p;
    for (size_t i = 0; i < t.size(); ++i) {
        if (p.outside() && at(t, i, needle)) return true;
        p.step(t, i);
    }
    return false;
}

}  // namespace tovi::result
