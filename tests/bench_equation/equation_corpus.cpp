/*
 * Builds random LaTeX equations as strings from one seeded generator. exam_equations() rolls a
 * shape for each entry, that shape's builder fills it with random terms and atoms, and the result
 * is wrapped in dollar signs and converted with u32(). Each choice draws on the same Dice, passed
 * by reference, so adding or removing a single roll shifts the choices that follow it and makes
 * timings incomparable with earlier ones.
 */
#include "tests/bench_equation/equation_corpus.h"

#include <array>
#include <string>

namespace tovi::bench {
namespace {

class Dice {
public:
    explicit Dice(std::uint32_t seed) : s_(seed) {}
    // Steps a linear congruential generator that wraps at 32 bits. The low eight bits are dropped
    // because in such a generator they repeat with short periods. n must not be zero.
    std::size_t roll(std::size_t n) {
        s_ = s_ * 1664525u + 1013904223u;
        return (s_ >> 8) % n;
    }
    template <std::size_t N>
    const char* pick(const std::array<const char*, N>& from) {
        return from[roll(N)];
    }

private:
    std::uint32_t s_;
};

const std::array<const char*, 12> kAtoms = {"x", "y",     "a",     "b",   "n",    "2",
                                            "3", "x^{2}", "a_{n}", "k+1", "\\pi", "\\alpha"};
const std::array<const char*, 6> kRel = {"=", "<", "\\le", "\\ge", "\\neq", "+"};
const std::array<const char*, 6> kAccent = {"\\bar", "\\overline", "\\dot", "\\widehat", "\\ddot", "\\vec"};
const std::array<const char*, 6> kHangul = {"이다", "단위", "cm", "개", "일 때", "이므로"};
const std::array<const char*, 4> kDelim = {"(", "[", "|", "\\{"};
const std::array<const char*, 4> kClose = {")", "]", "|", "."};

std::string atom(Dice& d) { return d.pick(kAtoms); }

// Beyond depth 1 only the first two cases can come up, and neither recurses, so nesting ends: a
// fraction at depth 0 can hold a root at depth 1, whose content at depth 2 is an atom or a
// relation.
std::string term(Dice& d, int depth) {
    switch (depth > 1 ? d.roll(2) : d.roll(9)) {
        case 0:
            return atom(d);
        case 1:
            return atom(d) + " " + d.pick(kRel) + " " + atom(d);
        case 2:
            return "\\frac{" + term(d, depth + 1) + "}{" + term(d, depth + 1) + "}";
        case 3:
            return "\\sqrt{" + term(d, depth + 1) + "}";
        case 4:
            return "\\sqrt[3]{" + atom(d) + "}";
        case 5:
            return std::string(d.pick(kAccent)) + "{" + atom(d) + "}";
        case 6:
            return "\\lim_{n \\rightarrow \\infty} " + term(d, depth + 1);
        case 7:
            return "\\sum_{k=1}^{n} " + term(d, depth + 1);
        default:
            return "\\left(" + term(d, depth + 1) + "\\right)^{2}";
    }
}

std::string matrix(Dice& d) {
    // One roll indexes both delimiter tables, so their entries must stay paired: index 3 opens
    // with a brace and closes with the invisible "." delimiter.
    const std::size_t k = d.roll(4);
    const std::string cols = d.roll(3) == 0 ? "{cc|c}" : "{ccc}";
    std::string body;
    for (int r = 0; r < 2; ++r) {
        if (r) body += " \\\\ ";
        body += atom(d) + " & " + atom(d) + " & " + atom(d);
    }
    return std::string("\\left") + kDelim[k] + "\\begin{array}" + cols + " " + body + " \\end{array}\\right" +
           kClose[k];
}

std::string cases(Dice& d) {
    const std::string rows = term(d, 1) + " & (" + atom(d) + " \\ge 0) \\\\ " + term(d, 1) + " & (" + atom(d) + " < 0)";
    if (d.roll(2)) return "f(x)=\\begin{cases}" + rows + "\\end{cases}";
    return "f(x)=\\left\\{\\begin{array}{ll}" + rows + "\\end{array}\\right.";
}

std::string long_division(Dice& d) {
    const std::string q = std::to_string(2 + d.roll(8));
    const std::string v = std::to_string(2 + d.roll(7));
    return "\\begin{array}{r}" + q + " \\\\ " + v + " \\longdiv { 36 } \\\\ \\frac{3}{6} \\\\ \\frac{6}{0}\\end{array}";
}

std::string equation(Dice& d) {
    // Rolls 0 to 6 give the special shapes and 7 to 11 the default, so about five equations in
    // twelve are plain relations.
    switch (d.roll(12)) {
        case 0:
            return matrix(d);
        case 1:
            return cases(d);
        case 2:
            return long_division(d);
        case 3:
            return term(d, 0) + " \\text{" + d.pick(kHangul) + "}";
        case 4:
            return "\\overline{AB} = " + term(d, 1);
        case 5:
            return std::to_string(d.roll(1000));
        case 6:
            return "\\begin{aligned} " + term(d, 1) + " & = " + term(d, 1) + " \\\\ & = " + atom(d) + "\\end{aligned}";
        default:
            return term(d, 0) + " " + d.pick(kRel) + " " + term(d, 0);
    }
}

}  // namespace

// count only sets where the sequence stops: with the same seed, a shorter corpus is the beginning
// of a longer one.
std::vector<Text> exam_equations(std::size_t count, std::uint32_t seed) {
    Dice d(seed);
    std::vector<Text> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::string e = "$";
        e += equation(d);
        e += '$';
        out.push_back(u32(e));
    }
    return out;
}

}  // namespace tovi::bench
