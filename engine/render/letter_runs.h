#pragma once
// How a text run is cut into letter runs (typed as equations when the job
// asks for it) and the equation text of one letter run.

#include <optional>
#include <string>
#include <vector>

#include "engine/core/text.h"

namespace tovi::render {

struct LetterPiece {
    bool letters = false;  // a run of letters (is_letter) or of anything else
    Text text;
};

// The run cut into alternating letter and other pieces, in order.
std::vector<LetterPiece> letter_pieces(TextView run);

// The letters one blank apart with a closing backquote; capitals get the
// roman prefix "rm " when `rm` asks for it; "r m" is joined back to "rm".
Text letter_run_equation(TextView run, const std::optional<std::string>& rm);

}  // namespace tovi::render
