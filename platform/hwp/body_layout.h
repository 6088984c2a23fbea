#pragma once
// The laid-out lines of a document's body (the flowing layout described in
// document.h), kept between questions.
//
// Paragraphs are laid out in order, each from where the one before it left
// the flow (page, column, line, height used), and only as far as a question
// needs. An edit says where in the body it changed something first
// (changed_from); the next question lays out again from the line before that
// position, so typing at the end of a long body, or of a long paragraph,
// costs what was typed. The page geometry the lines were laid out with is
// kept too: a different page lays everything out again, however the page was
// changed.
//
// The layout reads, of each body paragraph, its positions and their shapes'
// heights, the shape of its mark, its break and the row counts of the tables
// in it. Any change to one of those must call changed_from with the first
// position it touched (or an earlier one); nothing else needs to.

#include <cstddef>
#include <span>
#include <vector>

namespace tovi::hwp::mem {

struct Document;

class BodyLayout {
public:
    struct Place {
        int page = 1, column = 1, line = 1;
        bool operator==(const Place&) const = default;
    };
    // Where the flow stands after a line.
    struct Flow {
        Place at;
        long used = 0;  // height used in the current column
    };
    struct Line {
        int start = 0;         // first position of the line in its paragraph
        bool wrapped = false;  // ends because the next position did not fit
        Place place;
        Flow after;
    };

    // The lines of body paragraph `para` (at least one), laid out as far as
    // that paragraph.
    std::span<const Line> lines_of(const Document& doc, int para);
    // The body changed from position `pos` of paragraph `para` on: what
    // stands before it, and the indices of the paragraphs before it, are as
    // they were.
    void changed_from(int para, int pos);

private:
    struct Geometry {
        int columns = 1;
        long column_height = 1, column_width = 1;
        bool operator==(const Geometry&) const = default;
    };
    // Lays out paragraph `para` from its line `line`, which starts at
    // position `start` (the lines before it are kept).
    void lay_out(const Document& doc, int para, int line, int start);
    // The line of `lines` holding position pos - 1 (0 for the start).
    static int line_before(std::span<const Line> lines, int pos);

    Geometry geometry_;
    int valid_ = 0;  // paragraphs [0, valid_) are laid out
    // Paragraph valid_ keeps its first resume_line_ lines; the next one
    // starts at resume_start_.
    int resume_line_ = 0, resume_start_ = 0;
    std::vector<Line> lines_;            // lines of the laid-out paragraphs, in order
    std::vector<std::size_t> first_{0};  // paragraph -> index of its first line; one more at the end
};

}  // namespace tovi::hwp::mem
