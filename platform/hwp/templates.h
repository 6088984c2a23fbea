#pragma once
// The template documents the job pipeline opens: one per paper size
// ("a4" 210 x 297 mm, "b4" 257 x 364 mm), column count (1 to 4) and
// orientation ("세로" portrait, "가로" landscape), named
// paper + "_" + columns + "단_" + orientation + ".hwp" in the data folder
// "양식". Their content is written by fill_template and nowhere else.

#include <string>
#include <vector>

#include "platform/hwp/document.h"

namespace tovi::hwp {

struct TemplateLayout {
    std::string paper;        // "a4" or "b4"
    int columns = 1;          // 1 to 4
    std::string orientation;  // "세로" or "가로"

    std::string file_name() const { return paper + "_" + std::to_string(columns) + "단_" + orientation + ".hwp"; }
};

// Every combination, in a fixed order.
std::vector<TemplateLayout> template_layouts();

// Styles of every template: 0 "바탕글" (body), 1 "보기" (answer-choice
// lines), 2 "개요 1" (problems, outline level 1) on shortcut 1.
inline constexpr int kChoiceStyle = 1;
inline constexpr int kProblemStyle = 2;

// Turns `doc` into the template of `layout`: page set-up, styles, shortcut 1
// and one empty 10-point paragraph.
void fill_template(mem::Document& doc, const TemplateLayout& layout);

}  // namespace tovi::hwp
