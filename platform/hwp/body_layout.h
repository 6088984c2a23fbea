#pragma once
// The laid-out lines of a document's body (the flowing layout described in
// document.h), kept between questions.
//
// Paragraphs are laid out in order, each from where the one before it left
// the flow (page, column, line, height used), and only as far as a question
// needs. An edit says which body paragraph it touched first (changed_from);
// the next question lays out again from that paragraph, so typing at the end
// of a long body costs what was typed, not the body. The page geometry the
// lines were laid out with is kept too: a different page lays everything out
// again, however the page was changed.
//
// The layout reads, of each body paragraph, its positions and their shapes'
// heights, the shape of its mark, its break and the row counts of the tables
// in it. Any change to one of those must call changed_from with that
// paragraph (or an earlier one); nothing else needs to.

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
    struct Line {
        int start = 0;         // first position of the line in its paragraph
        bool wrapped = false;  // ends because the next position did not fit
        Place place;
    };

    // The lines of body paragraph `para` (at least one), laid out as far as
    // that paragraph.
    std::span<const Line> lines_of(const Document& doc, int para);
    // The body changed from paragraph `para` on (paragraphs before it, and
    // their indices, are as they were).
    void changed_from(int para) {
        if (para < valid_) valid_ = para < 0 ? 0 : para;
    }

private:
    struct Geometry {
        int columns = 1;
        long column_height = 1, column_width = 1;
        bool operator==(const Geometry&) const = default;
    };
    // Where the flow stands between paragraphs.
    struct Flow {
        Place at;
        long used = 0;  // height used in the current column
    };
    void lay_out(const Document& doc, int para);

    Geometry geometry_;
    int valid_ = 0;                   // paragraphs [0, valid_) are laid out
    std::vector<Line> lines_;         // lines of the laid-out paragraphs, in order
    std::vector<std::size_t> first_;  // paragraph -> index of its first line; one more at the end
    std::vector<Flow> after_;         // paragraph -> the flow after it
};

}  // namespace tovi::hwp::mem
