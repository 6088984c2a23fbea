#pragma once
// Problem documents as the document builder writes them, made through our
// automation layer: each problem is a paragraph that begins with an endnote
// reference, whose endnote holds the answer on its first line after the
// number mark, followed by the problem's text and its empty lines.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/hwp/memory/memory_hwp.h"

namespace tovi::test {

struct ProblemText {
    std::string text;        // typed after the reference; "\n" breaks the paragraph
    std::string answer;      // the endnote's text after its number mark
    int empty_after = 1;     // empty paragraphs after the problem
    std::string equation;    // when set, an equation typed after the text
    int table_rows = 0;      // when set, a table typed after the text
    long answer_height = 0;  // when set, the answer's character height
};

struct ProblemLayout {
    int columns = 1;
    long body_height = 1000;  // character height of the body, HWP units
    std::string lead;         // a paragraph typed before the first problem
    long paper_height = 0;    // HWP units; 0 keeps A4
    long paper_width = 0;     // HWP units; 0 keeps A4
};

// Types the problems into `hwp` (an empty document) and leaves the cursor at
// the top.
void type_problems(hwp::MemoryHwp& hwp, const std::vector<ProblemText>& problems, const ProblemLayout& layout = {});

// Writes the problems as an HWP file at `path`.
void write_problems(const std::filesystem::path& path, const std::vector<ProblemText>& problems,
                    const ProblemLayout& layout = {});

// `n` problems "문제 k" with answers "정답 k", one empty line after each.
std::vector<ProblemText> numbered_problems(int n);

}  // namespace tovi::test
