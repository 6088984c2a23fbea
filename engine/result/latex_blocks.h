#pragma once
// Unwrapping the LaTeX table and figure environments of OCR text, the same
// for one OCR line and for a whole image-mode text.

#include "engine/core/text.h"

namespace tovi::result {

// Each "\begin{table}" .. "\end{table}" becomes its caption (up to the
// caption's first "}") and "\n", then the environment's content, stripped.
// A "\begin{table}" without an end is deleted and the rewriting stops there.
Text unwrap_tables(Text text);

// Each "\begin{figure}" .. "\end{figure}" becomes "![](" address ")" and,
// when it has one, a blank and its caption (braces matched); a figure
// without "\includegraphics" vanishes with its caption. A "\begin{figure}"
// without an end is deleted and the rewriting stops there.
Text unwrap_figures(Text text);

}  // namespace tovi::result
