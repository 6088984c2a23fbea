#pragma once
// A two-column Korean mathematics exam as the OCR service returns it, made
// longer page by page: every page holds the same kinds of problems
// (numbered on from page to page), so N pages are N times the work. The same
// content as markdown with "$...$" paragraphs, for a document converter to
// turn into a word-processor file beside ours.
//
// A page: in each column four problems, each a question with inline
// equations, a display equation, a condition in small print and five
// choices (on one line, or in two rows); the second column's last problem
// holds a table of values. The first page starts with the exam's title.

#include <string>

#include "engine/core/json.h"

namespace tovi::bench {

// The OCR result of a `pages`-page exam.
Json exam_result(int pages);
// The same lines as markdown: one paragraph a line, the table as a pipe table.
std::string exam_markdown(int pages);

}  // namespace tovi::bench
