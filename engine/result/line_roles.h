#pragma once
// What an OCR line of a page brings to the conversion besides its `text`.
//
// Results of real pages carry more than the members the conversion needs:
// a line may have an "id", a "type", a "parent_id", "children_ids" and a
// "text_display". Two of them decide what a line gives:
//  - A diagram line often has an empty `text` and its picture link only in
//    "text_display"; that link is the line's content.
//  - A "table" line holds the whole table as a tabular, and the page lists
//    the table's columns, rows and cells again as lines of their own, tied
//    to it by "parent_id" (at any depth) or by its "children_ids". Those
//    lines are part of the table and give nothing of their own.
// Every one of these members is optional; a member of another kind than
// expected counts as absent, so a page without them reads as before.

#include <vector>

#include "engine/core/json.h"
#include "engine/core/text.h"

namespace tovi::result {

// The text a line's markup is made from: `text` unless it is blank; then
// the picture links ("![](" through the ")" that closes its "(") found in
// the line's "text_display", in order; empty when there are none.
Text line_source(const Text& text, const Json& line);

// The line's "text_display" when it is a text, else the empty text.
Text display_text(const Json& line);

// For each line of a page: true when it belongs to a table line whose
// `text` holds a tabular and which the conversion keeps (`kept`, one entry
// per line: false for a handwritten line left out), so that the table is
// typed once, from that line. A table line's own entry is false.
std::vector<bool> table_parts(const Json& lines, const std::vector<bool>& kept);

}  // namespace tovi::result
