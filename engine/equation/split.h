#pragma once
// Splitting a finished equation script into several equations, the clean-up
// before insertion, and the member's spacing table. Pure text operations;
// the worker (hwpwork::수식마무리, 수식입력) drives them and the insertion.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/text.h"

namespace tovi::eq {

// "$  right}  $", "$right}  $" and "$right}$" stand for a lone "}".
Text lone_closing_brace(const Text& script);

// Pieces at the top-level commas: a comma splits where the head of the
// current piece holds an even number of parentheses, of braces and of
// square brackets (each pair counted together). Empty heads are pieces; a
// trailing empty rest is not. Scripts with "cases{" or "longdiv" stay whole.
std::vector<Text> comma_pieces(const Text& script);

// Parts before each top-level "=" (braces and parentheses counted as for
// commas); every part after the first is given its leading "=" back.
// Pieces with "cases{" or "longdiv" stay whole.
std::vector<Text> equal_parts(const Text& piece);

// Rows of an array part, cut at "#&" where the text since the last cut holds
// as many "{" as "}". A "#&" that is no cut point is passed over.
std::vector<Text> array_rows(const Text& part);

// Whether a part is split into array rows, into plain rows at every "#", or
// inserted whole, when the row split is on.
enum class RowSplit { array_rows, plain_rows, whole };
RowSplit row_split_kind(const Text& part);

// Leading "&" and blanks removed.
Text strip_row_start(const Text& row);

// Clean-up before spacing: "$" removed, "left "/"right " joined, a lone
// "right}" made "\}", leading blanks, a leading "&" and a trailing backquote
// removed. Nothing (nullopt) for an equation that is only "{}".
std::optional<Text> clean_for_insertion(const Text& script);

// After spacing: the dollar and sharp placeholders and "hline".
Text finish_for_insertion(Text text);

// The 24 spacing keys this step reads, prepared once from the member's
// table (the "|1" and "|2" keys are not read). A key the table lacks stays
// empty and fails its step.
class SpacingValues {
public:
    SpacingValues() = default;
    explicit SpacingValues(const std::map<std::string, std::string>& table);
    // The values put before and after the symbols of spacing step `step`
    // (0 to 11: ",", "#", "&", "(", ")", "[", "]", "{", "}", the array
    // openings, the array closings, the whole equation); throws
    // Error (outside_input) naming a missing key.
    std::pair<const Text&, const Text&> step(size_t step) const;

private:
    std::array<std::optional<Text>, 24> values_;
};

// The spacing steps on one equation script. Throws Error (outside_input)
// naming a missing key; `done` then holds the text after the last completed
// step.
Text apply_spacing(const Text& script, const SpacingValues& values, Text* done = nullptr);

}  // namespace tovi::eq
