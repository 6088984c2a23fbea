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

long pitch_of(long height) { return std::max(1L, height * 155 / 100); }

}  // namespace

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
    }
    valid_ = std::min(valid_, static_cast<int>(doc.body.paras.size()));
    if (para >= valid_) {
        first_.resize(static_cast<std::size_t>(valid_) + 1);
        lines_.resize(first_.back());
        after_.resize(static_cast<std::size_t>(valid_));
        for (; valid_ <= para; ++valid_) lay_out(doc, valid_);
    }
    const std::size_t b = first_[static_cast<std::size_t>(para)], e = first_[static_cast<std::size_t>(para) + 1];
    return {lines_.data() + b, e - b};
}

void BodyLayout::lay_out(const Document& doc, int para) {
    const Geometry& g = geometry_;
    Flow flow = para == 0 ? Flow{} : after_[static_cast<std::size_t>(para) - 1];
    Place& at = flow.at;
    long& used = flow.used;
    auto next_column = [&] {
        at = at.column >= g.columns ? Place{at.page + 1, 1, 1} : Place{at.page, at.column + 1, 1};
        used = 0;
    };
    // Places a line of `rows` x pitch (a table's rows) and returns where it starts.
    auto place_line = [&](long pitch, int rows) {
        if (used > 0 && used + pitch > g.column_height) next_column();
        const Place start = at;
        for (int r = 0; r < rows; ++r) {
            if (r > 0 && used + pitch > g.column_height) next_column();
            used += pitch;
            ++at.line;
        }
        return start;
    };
    const Paragraph& p = doc.body.paras[static_cast<std::size_t>(para)];
    if (p.brk == Break::page) {
        at = Place{at.page + 1, 1, 1};
        used = 0;
    } else if (p.brk == Break::column) {
        next_column();
    }
    const std::size_t first = lines_.size();
    int start = 0;
    long x = 0, tallest = 0;
    auto close = [&](int next_start, bool wrapped) {
        const long h = tallest > 0 ? tallest : doc.shapes[p.end_shape].height;
        lines_.push_back(Line{start, wrapped, place_line(pitch_of(h), 1)});
        start = next_start;
        x = 0;
        tallest = 0;
    };
    for (int q = 0; q < p.size(); ++q) {
        const Item& it = p.items[static_cast<std::size_t>(q)];
        const long h = doc.shapes[it.shape].height;
        if (is_control(it)) {
            const Control& c = doc.controls[static_cast<std::size_t>(control_index(it))];
            if (const auto* t = std::get_if<Table>(&c.data)) {
                // Its first row shares the line it starts on; text after
                // it starts a line below its last row.
                const long line_h = std::max(tallest, h);
                lines_.push_back(Line{start, false, place_line(pitch_of(line_h), std::max(1, t->rows))});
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
        if (x > 0 && x + advance > g.column_width) close(q, true);
        x += advance;
        tallest = std::max(tallest, h);
    }
    // The paragraph's last line (empty after a line break); nothing more
    // after a table that ends it.
    const bool ends_with_table =
        lines_.size() > first && start == p.size() && p.size() > 0 && p.items.back().code != kLineBreak;
    if (!ends_with_table) close(p.size(), false);
    first_.push_back(lines_.size());
    after_.push_back(flow);
}

}  // namespace tovi::hwp::mem
