/*
 * Breaks the body's paragraphs into lines and gives each line its page, column and line number,
 * working from character heights alone. A query through lines_of checks the page geometry, then
 * lays out forward from the first paragraph that is no longer valid. Each stored line carries the
 * flow state that follows it, so lay_out can resume behind a kept line. changed_from only moves
 * the resume marks back; stale lines stay in lines_ until the next query cuts them off.
 */
#include "platform/hwp/body_layout.h"

#include <algorithm>

#include "platform/hwp/document.h"

namespace tovi::hwp::mem {

namespace {

bool full_width(std::uint32_t c) {
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// Integer arithmetic: height 1000 gives 1550. The floor of 1 makes used grow with each line, so
// used > 0 reliably means the column has been started.
long pitch_of(long height) { return std::max(1L, height * 155 / 100); }

}  // namespace

int BodyLayout::line_before(std::span<const Line> lines, int pos) {
    if (pos <= 0 || lines.empty()) return 0;
    // The last line starting at or before pos - 1 (lines start in order; a
    // long paragraph has thousands).
    const auto after =
        std::upper_bound(lines.begin() + 1, lines.end(), pos - 1, [](int p, const Line& l) { return p < l.start; });
    return static_cast<int>(after - lines.begin()) - 1;
}

// A line holds its positions and decides where the next line starts by the
// position after its last, so every line before the one holding pos - 1
// stays as it was.
void BodyLayout::changed_from(int para, int pos) {
    para = std::max(para, 0);
    if (para > valid_) return;
    if (para < valid_) {
        const std::size_t b = first_[static_cast<std::size_t>(para)];
        const std::span<const Line> lines(lines_.data() + b, first_[static_cast<std::size_t>(para) + 1] - b);
        valid_ = para;
        resume_line_ = line_before(lines, pos);
    } else {
        // This paragraph is already cut back to resume_line_. A change further on must not move
        // the mark forward, because the lines behind it are stale.
        if (resume_line_ == 0 || pos - 1 >= resume_start_) return;
        const std::span<const Line> kept(lines_.data() + first_[static_cast<std::size_t>(para)],
                                         static_cast<std::size_t>(resume_line_));
        resume_line_ = line_before(kept, pos);
    }
    resume_start_ = lines_[first_[static_cast<std::size_t>(para)] + static_cast<std::size_t>(resume_line_)].start;
}

std::span<const BodyLayout::Line> BodyLayout::lines_of(const Document& doc, int para) {
    const PageDef& page = doc.page;
    Geometry g;
    g.columns = std::max(1, page.columns);
    const long page_height = page.landscape ? page.paper_width : page.paper_height;
    g.column_height =
        std::max(1L, page_height - page.top_margin - page.bottom_margin - page.header_len - page.footer_len);
    g.column_width = std::max(1L, (page.text_width() - page.column_gap * (g.columns - 1)) / g.columns);
    if (!(g == geometry_)) {
        geometry_ = g;
        valid_ = 0;
        resume_line_ = 0;
    }
    if (valid_ > static_cast<int>(doc.body.paras.size())) {
        valid_ = static_cast<int>(doc.body.paras.size());
        resume_line_ = 0;
    }
    if (para >= valid_) {
        // first_ must end with the entry for valid_, since lay_out appends the one after it. With
        // valid_ 3, first_[3] 10 and resume_line_ 2, the first 12 lines stay and new ones follow
        // from index 12.
        first_.resize(static_cast<std::size_t>(valid_) + 1);
        lines_.resize(first_.back() + static_cast<std::size_t>(resume_line_));
        lay_out(doc, valid_, resume_line_, resume_line_ > 0 ? resume_start_ : 0);
        for (++valid_; valid_ <= para; ++valid_) lay_out(doc, valid_, 0, 0);
        resume_line_ = 0;
    }
    // The span points into lines_; a later call that lays out more may move that storage, so it
    // must not be held across one.
    const std::size_t b = first_[static_cast<std::size_t>(para)], e = first_[static_cast<std::size_t>(para) + 1];
    return {lines_.data() + b, e - b};
}

void BodyLayout::lay_out(const Document& doc, int para, int line, int start) {
    const Geometry& g = geometry_;
    const std::size_t first = first_[static_cast<std::size_t>(para)];
    Flow flow =
        first + static_cast<std::size_t>(line) > 0 ? lines_[first + static_cast<std::size_t>(line) - 1].after : Flow{};
    Place& at = flow.at;
    long& used = flow.used;
    auto next_column = [&] {
        at = at.column >= g.columns ? Place{at.page + 1, 1, 1} : Place{at.page, at.column + 1, 1};
        used = 0;
    };
    // Places a line of `rows` x pitch (a table's rows) at the end of the
    // lines, from `from`.
    auto place_line = [&](int from, bool wrapped, long pitch, int rows) {
        // The used > 0 test lets a line taller than the column stand in an empty one instead of
        // skipping it. On the default page the column is 75684 high: 48 lines of 1550 take 74400,
        // and the 49th moves on.
        if (used > 0 && used + pitch > g.column_height) next_column();
        const Place begins = at;
        for (int r = 0; r < rows; ++r) {
            if (r > 0 && used + pitch > g.column_height) next_column();
            used += pitch;
            ++at.line;
        }
        lines_.push_back(Line{from, wrapped, begins, flow});
    };
    const Paragraph& p = doc.body.paras[static_cast<std::size_t>(para)];
    // A break counts only before the first line. On a resumed paragraph the kept flow already
    // includes it, and applying it again would skip another page or column.
    if (line == 0 && p.brk == Break::page) {
        at = Place{at.page + 1, 1, 1};
        used = 0;
    } else if (line == 0 && p.brk == Break::column) {
        next_column();
    }
    long x = 0, tallest = 0;
    auto close = [&](int next_start, bool wrapped) {
        const long h = tallest > 0 ? tallest : doc.shapes[p.end_shape].height;
        place_line(start, wrapped, pitch_of(h), 1);
        start = next_start;
        x = 0;
        tallest = 0;
    };
    for (int q = start; q < p.size(); ++q) {
        const Item& it = p.items[static_cast<std::size_t>(q)];
        const long h = doc.shapes[it.shape].height;
        if (is_control(it)) {
            const Control& c = doc.controls[static_cast<std::size_t>(control_index(it))];
            if (const auto* t = std::get_if<Table>(&c.data)) {
                // Its first row shares the line it starts on; text after
                // it starts a line below its last row.
                place_line(start, false, pitch_of(std::max(tallest, h)), std::max(1, t->rows));
                start = q + 1;
                x = 0;
                tallest = 0;
                continue;
            }
        }
        if (it.code == kLineBreak) {
            tallest = std::max(tallest, h);
            close(q + 1, false);
            continue;
        }
        const long advance = is_control(it) || full_width(it.code) ? h : h / 2;
        // With x at 0 even a character wider than the column is placed, so no empty line is made
        // before it. On the default page, 51024 wide, 51 full-width characters of height 1000 fit
        // and the 52nd wraps.
        if (x > 0 && x + advance > g.column_width) close(q, true);
        x += advance;
        tallest = std::max(tallest, h);
    }
    // The paragraph's last line (empty after a line break); nothing more
    // after a table that ends it.
    const bool ends_with_table =
        lines_.size() > first && start == p.size() && p.size() > 0 && p.items.back().code != kLineBreak;
    // An empty paragraph also arrives here with start at its size, but it still needs this line,
    // as lines_of promises at least one.
    if (!ends_with_table) close(p.size(), false);
    first_.push_back(lines_.size());
}

}  // namespace tovi::hwp::mem
