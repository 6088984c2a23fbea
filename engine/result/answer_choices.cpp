/*
 * Rewrites the numbered answer choices at the end of a text group into circled numbers with a line
 * layout. Choice numbers inside equations are first put into a spaced form, so that neither the
 * search for the tail nor the layouts take them for choices. The tail from the last "(1)" is laid
 * out in one of three ways, chosen by the job's oen field and by a row join in the tail, and is
 * put back behind the untouched head. The spaced numbers are restored last.
 */
#include "engine/equation/equation_converter.h"
#include "engine/result/choice_steps.h"
#include "engine/result/markup.h"
#include "engine/result/math_parity.h"
#include "engine/result/result_converter.h"

namespace tovi::result {
namespace {

using namespace markup;

// Replacing one occurrence is enough because the tail starts at its "(1)"; a later repeat of a
// number stays as text.
Text first(const Text& text, TextView from, TextView to) { return replace(text, from, to, 1); }

Text lay_out_oen(Text tail) {
    tail = result::replace_outside_math(tail, U"\\n\\n", kParagraph);
    tail = first(tail, kChoiceNumbers[0], Text(kChoiceLine) + U"①");
    tail = first(tail, kChoiceNumbers[1], U"②");
    tail = first(tail, kChoiceNumbers[2], Text(kChoiceLine) + U"③");
    tail = first(tail, kChoiceNumbers[3], Text(kChoiceLine) + U"④");
    tail = first(tail, kChoiceNumbers[4], U"⑤");
    // Runs after the "\n\n" marks have become paragraphs, so those get a choice line too.
    tail = result::replace_outside_math(tail, kParagraph, Text(kParagraph) + Text(kChoiceLine));
    return replace(tail, kRowJoin, kShift);
}

Text lay_out_rows(Text tail) {
    const Text tab(1, kTab);
    tail = first(tail, kChoiceNumbers[0], Text(kParagraph) + Text(kChoiceLine) + U"①");
    tail = first(tail, kChoiceNumbers[1], tab + U"②");
    tail = first(tail, kChoiceNumbers[2], Text(kChoiceLine) + tab + U"③");
    tail = first(tail, kChoiceNumbers[3], tab + U"④");
    return first(tail, kChoiceNumbers[4], Text(kChoiceLine) + tab + U"⑤");
}

Text lay_out_one_per_line(Text tail) {
    tail = first(tail, kChoiceNumbers[0], Text(kParagraph) + U"①");
    for (int k = 1; k < 5; ++k) tail = first(tail, kChoiceNumbers[k], Text(kLineBreak) + Text(kCircled[k]));
    return tail;
}

}  // namespace

Text ResultConverter::format_answer_choices(const Text& group_text) {
    const Text w = result::guard_choice_numbers(group_text);
    const Pos start = result::choice_tail_start(w);
    Text out;
    if (start < 0) {
        // Without a full chain of choices the guarded copy is dropped and the input is used.
        out = group_text;
    } else {
        Text tail = slice(w, start);
        if (f_.oen.value_or(false)) {
            tail = lay_out_oen(std::move(tail));
        } else {
            // Breaks go before the layout, which inserts line breaks of its own that would be lost
            // otherwise. After a runaway the layout still goes ahead with what is left.
            if (!result::remove_line_breaks(tail)) clients_.gateway->report_runaway(f_.pdfid, "1");
            tail = contains(tail, kRowJoin) ? lay_out_rows(std::move(tail)) : lay_out_one_per_line(std::move(tail));
        }
        out = slice(w, 0, start) + tail;
    }
    if (contains(out, U"( ")) {
        for (int k = 0; k < 5; ++k) out = replace(out, kSpacedChoice[k], kChoiceNumbers[k]);
    }
    return out;
}

}  // namespace tovi::result
