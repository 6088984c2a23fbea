#pragma once
// The structure phases of the equation pipeline, in the order the pipeline
// runs them: stacked subscripts, under-sets, long division, fractions,
// aligned cases, cases, radicals, array delimiter markers, delimited arrays,
// cases arrays and plain arrays. Each takes the whole equation text and
// returns the whole new text; later phases rely on what earlier ones did.
//
// Every loop is bounded by the number of its trigger words in the text it
// starts on (each pass consumes one), and ends early when a construct has no
// closing delimiter: that construct and the later ones of its kind stay.

#include <string>

#include "engine/core/text.h"

namespace tovi::eq {

// "\substack{a\\b}" -> "{ab}".
Text stacked_subscripts(Text text);
// "\underset{A}{B}" -> "\UNDEROVER{B}_{A}".
Text under_sets(Text text);
// The array around each "longdiv" becomes a "LONGDIV" script in place; the
// text around it stays. The array is the first "\begin{array}" before the
// command whose group reaches over it.
Text long_divisions(Text text);
// "\frac{a}{b}" -> "{a}over{b}". "\dfrac", "\tfrac" and any other command
// ending in "frac", and a bare "frac{", are converted the same way.
Text fractions(Text text);
// "\left\{\begin{aligned}" ... "\end{aligned}\right." -> a cases environment.
Text aligned_cases(Text text);
// "\begin{cases}" environments -> "cases{" groups.
Text cases_environments(Text text);
// "\sqrt{x}" -> "root{x}", "\sqrt[n]{x}" -> "root{n}of{x}".
Text radicals(Text text);
// "\left(\begin{array}" -> "@m1\begin{array}", "\end{array}\right)" ->
// "\end{array} @m4", and so on for brackets (@m2/@m5) and bars (@m3/@m6).
Text array_markers(Text text);
// While a marked array remains, the first array of the text becomes
// "\matrix {...}" ("\lpile"/"\rpile" for "좌측정렬"/"우측정렬"); a column
// layout with rules gives one matrix per column group joined by
// "} right|left. \matrix {". An array whose column layout is not plain
// column letters, or is wider than its rows could fill, keeps its cells:
// its command becomes a blank and its end a "}".
Text delimited_arrays(Text text, const std::string& 행렬정렬);
// Every "\left\{\begin{array}" array -> a "cases{" group.
Text cases_arrays(Text text);
// Arrays left without delimiters lose "\begin{array}{cols}" (when the
// column layout is only column letters, rules and blanks) and "\end{array}".
Text plain_arrays(Text text);

}  // namespace tovi::eq
