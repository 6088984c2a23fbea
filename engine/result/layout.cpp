/*
 * Turns the JSON of an OCR result into text groups that carry the typesetter's markup, ordered by
 * page and column. A first pass over the page range reads the line texts, finds the lines that
 * repeat a table and settles the dominant font size. A second pass rewrites each line and lets it
 * open a group or join the current one, by gap and column. The groups are then sorted, and
 * finish_text_groups puts page labels, column breaks and blank paragraphs between them. The sort
 * must precede that step, which compares each group with the one before it.
 */
#include <algorithm>
#include <cmath>
#include <tuple>

#include "engine/equation/equation_converter.h"
#include "engine/result/line_roles.h"
#include "engine/result/markup.h"
#include "engine/result/math_parity.h"
#include "engine/result/ocr_json.h"
#include "engine/result/result_converter.h"
#include "engine/result/result_fetch.h"
#include "platform/log/process_log.h"

namespace tovi::result {
namespace {

using namespace markup;
using result::ConversionError;

constexpr double kSameRow = 20;          // centres closer than this sit on one visual row
constexpr double kPageRangeFactor = 10;  // regions beyond this many page widths are not on the page
// Every line that joins a group reworks the group's whole text, so the cost
// grows with the square of its lines; real groups hold a few dozen.
constexpr int kMaxGroupLines = 2000;

// Whole numbers from 1 to 4 come back as they are; another whole number becomes 0, which
// predict_column treats as a single column; text that is no whole number throws.
int ordered_columns(const std::string& 단) {
    const auto n = result::whole_number(단);
    if (!n) throw ConversionError("단 값을 정수로 읽을 수 없습니다: '" + 단 + "'");
    return *n >= 1 && *n <= 4 ? static_cast<int>(*n) : 0;
}

// Column of a line from its left edge in whole percent of the page width.
int predict_column(long long x, int 단) {
    // The bounds rely on x being whole: with three columns 30 is still column 1, 31 to 60 are
    // column 2 and 61 is column 3, so no value falls between two ranges.
    switch (단) {
        case 2:
            return x > 45 ? 2 : 1;
        case 3:
            return x > 60 ? 3 : (x > 30 && x < 61 ? 2 : 1);
        case 4:
            return x > 71 ? 4 : (x > 47 && x < 72 ? 3 : (x > 23 && x < 48 ? 2 : 1));
        default:
            return 1;
    }
}

result::Where page_at(size_t p) { return {.page = static_cast<long long>(p)}; }
result::Where line_at(size_t p, size_t i) {
    return {.page = static_cast<long long>(p), .line = static_cast<long long>(i)};
}

// Accepts true or the number 1; a value of another kind counts as not handwritten instead of
// failing.
bool handwritten(const Json& v) {
    if (v.is_boolean()) return v.get<bool>();
    return v.is_number() && v.get<double>() == 1;
}

struct Region {
    double x, y, w, h;
};

Region read_region(const Json& line, double pagew, const result::Where& where) {
    const Json& r = result::member(line, "region", where);
    result::Where rw = where;
    rw.part = "region";
    Region g{result::number_member(r, "top_left_x", rw).get<double>(),
             result::number_member(r, "top_left_y", rw).get<double>(),
             result::number_member(r, "width", rw).get<double>(), result::number_member(r, "height", rw).get<double>()};
    // The gaps between groups become runs of blank paragraphs; a region far
    // off the page would make them endless.
    const double limit = kPageRangeFactor * pagew;
    for (double v : {g.x, g.y, g.w, g.h}) {
        if (!std::isfinite(v) || std::fabs(v) > limit) {
            throw ConversionError(where.text() + "의 위치가 페이지를 크게 벗어났습니다: " + json_value_excerpt(r));
        }
    }
    return g;
}

// Order of the groups: page number, page position, column, opening.
struct Opened {
    // The counter runs over the whole page, so past 999 it would spill into the column's digits of
    // the key; the tuple keeps the parts apart. The page position separates two pages that state
    // the same number.
    std::tuple<long long, size_t, int, long long> order;
    long long key;
    text_group group;
};

// A line whose markup types nothing: blanks, or a font block around
// nothing.
bool empty_markup(TextView markup_text) {
    Text t = strip(markup_text);
    // Peels one font block per turn: "\:f<15>> f>>" leaves a blank, which is stripped, and the
    // line counts as empty.
    while (starts_with(t, kFontOpen) && ends_with(t, kFontClose)) {
        const Pos e = find(t, kFontOpenEnd);
        // Stops when the first ">>" is the one in the closing "f>>", as in "\:f<f>>": the opening
        // has no end of its own and there is no body to slice.
        if (e < 0 || e + 2 > static_cast<Pos>(t.size() - kFontClose.size())) break;
        t = strip(slice(t, e + 2, static_cast<Pos>(t.size() - kFontClose.size())));
    }
    return t.empty();
}

// Handwritten lines are left out by 손글; read leniently here, the walk
// reads the member strictly.
std::vector<bool> kept_lines(const Json& lines, bool 손글) {
    std::vector<bool> kept(lines.size(), true);
    if (!손글) return kept;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Json& line = lines[i];
        if (line.is_object() && line.contains("is_handwritten") && handwritten(line["is_handwritten"])) kept[i] = false;
    }
    return kept;
}

// Puts a blank before an unescaped "$" that a blank follows, so "a$ b" becomes "a $ b". The old
// blank is skipped because the replacement already holds it.
Text space_dollars(const Text& t) {
    Text out;
    out.reserve(t.size() + 16);
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == U'$' && i + 1 < t.size() && t[i + 1] == U' ' && !result::escaped(t, i)) {
            out += U" $ ";
            ++i;
            continue;
        }
        out.push_back(t[i]);
    }
    return out;
}

}  // namespace

ResultConverter::ResultConverter(const JobFields& fields, Clients clients, eq::EquationConverter& prepass)
    : f_(fields), clients_(std::move(clients)), prepass_(prepass) {}

Conversion ResultConverter::json변환(const std::string& 소스, int 시작페이지, int 끝페이지, int 미주,
                                     const std::string& 단, const std::string&, int fontz, int, int, int) {
    // The result is not used here; the call makes an unreadable column setting fail before
    // anything is fetched.
    ordered_columns(단);
    return json변환_문서(fetch_result_document(*clients_.web, 소스), 시작페이지, 끝페이지, 미주, 단, fontz);
}

Conversion ResultConverter::json변환_문서(const Json& 문서, int 시작페이지, int 끝페이지, int 미주,
                                          const std::string& 단, int fontz) {
    const int columns = ordered_columns(단);
    check_result_depth(문서);
    if (!문서.is_object()) throw ConversionError("결과 파일이 JSON 객체가 아닙니다");
    if (!문서.contains("pages") && 문서.contains("text") && 문서["text"].is_string()) {
        // An image-mode result reaching the page road (lite-mode image jobs).
        text_group g;
        g.text = json이미지변환_문서(문서, 단).first;
        g.page = 1;
        result::GroupList one;
        // The key follows the pattern of the page road: page 1, column 1, first group.
        // finish_text_groups is not run on this text, so it gets no page label or closing
        // paragraph mark from there.
        one.emplace_back(100000 + 1000 + 1, std::vector<text_group>{std::move(g)});
        return {std::move(one), 1};
    }
    const Json& pages = result::array_member(문서, "pages", result::Where{});
    const long long size = static_cast<long long>(pages.size());
    // The start counts from 0 and the end is exclusive, so 2 and 5 mean pages 3 to 5. A start at
    // or past the end is let through as an empty range, which the std::max below keeps from
    // wrapping around.
    if (시작페이지 < 0 || (시작페이지 < 끝페이지 && 끝페이지 > size)) {
        throw ConversionError("쪽 범위가 결과 파일을 벗어났습니다: " + std::to_string(시작페이지 + 1) + "-" +
                              std::to_string(끝페이지) + "쪽 (결과 파일 " + std::to_string(size) + "쪽)");
    }
    const size_t first = static_cast<size_t>(시작페이지);
    const size_t last = static_cast<size_t>(std::max(시작페이지, 끝페이지));

    // Texts of every line of the range, read once, and the lines that are
    // parts of a table typed from its table line.
    std::vector<std::vector<Text>> texts(last - first);
    // The entries for page p sit at p - first, here as in texts and table_part. The pointers
    // borrow from 문서.
    std::vector<const Json*> page_lines(last - first);
    std::vector<std::vector<bool>> table_part(last - first);
    for (size_t p = first; p < last; ++p) {
        const Json& lines = result::array_member(pages[p], "lines", page_at(p));
        page_lines[p - first] = &lines;
        auto& out = texts[p - first];
        out.reserve(lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            out.push_back(result::text_member(lines[i], "text", line_at(p, i)));
        }
        // A handwritten table line that 손글 leaves out is passed as not kept; otherwise its cells
        // would be hidden behind a table that is not typed.
        table_part[p - first] = result::table_parts(lines, kept_lines(lines, f_.손글));
    }

    std::optional<std::string> 주크기;
    double 폰트비율 = 0;
    long long dominant = -1;
    // With 글통 at 1, 주크기 stays empty and dominant negative: rewrite_ocr_line then adds no font
    // blocks, and the gap below uses its fixed size.
    if (f_.글통 != 1) {
        std::vector<std::pair<std::string, long long>> counts;  // in the order first met
        for (size_t p = first; p < last; ++p) {
            const Json& lines = *page_lines[p - first];
            for (size_t i = 0; i < lines.size(); ++i) {
                // A table's cells count once, in the table line's text.
                if (table_part[p - first][i]) continue;
                const Json& fs = result::number_member(lines[i], "font_size", line_at(p, i));
                const std::string key = result::number_text(fs);
                // Sizes are weighed by characters, not lines: one line of 300 characters at 40
                // outweighs ten lines of 20 characters at 60.
                const auto n = static_cast<long long>(texts[p - first][i].size());
                auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == key; });
                if (it == counts.end())
                    counts.emplace_back(key, n);
                else
                    it->second += n;
            }
        }
        if (counts.empty()) {
            throw ConversionError("변환할 줄이 없습니다: " + std::to_string(시작페이지 + 1) + "-" +
                                  std::to_string(끝페이지) + "쪽");
        }
        auto best = counts.begin();
        for (auto it = counts.begin(); it != counts.end(); ++it) {
            // The strict comparison lets the size met first win a tie.
            if (it->second > best->second) best = it;
        }
        const auto d = result::whole_number(best->first);
        if (!d) throw ConversionError("주된 글자 크기를 정수로 읽을 수 없습니다: " + best->first);
        if (*d <= 0) throw ConversionError("주된 글자 크기가 0 이하입니다: " + best->first);
        dominant = *d;
        주크기 = best->first;
        // With fontz 10 and a dominant size of 40 the ratio is 0.25, so a line of size 60 is typed
        // at 15. The check above keeps the divisor from being 0.
        폰트비율 = static_cast<double>(fontz) / static_cast<double>(dominant);
    }
    if (!f_.문간격) throw ConversionError("문제 간격(문간격) 값이 없습니다");

    long long 예측단 = 0;
    long long 문제간격 = 0;
    std::vector<Opened> opened;
    // Read only when a line joins a group, and groups do not reach across pages, so the centre
    // left by the page before takes no part.
    double previous_centre = 0;
    for (size_t p = first; p < last; ++p) {
        const Json& page = pages[p];
        const Json& lines = *page_lines[p - first];
        // Passed over before the page's members are read, so a page without lines may lack a
        // number or a width.
        if (lines.empty()) continue;
        const result::Where where = page_at(p);
        const Json& number = result::number_member(page, "page", where);
        const double page_number = number.get<double>();
        // The bound keeps the group key in range: 1e12 times 100000 is 1e17, well inside a long
        // long. 3.0 passes, 3.5 does not.
        if (page_number != std::trunc(page_number) || std::fabs(page_number) > 1e12) {
            throw ConversionError(where.text() + "의 page 값을 쓸 수 없습니다: " + json_value_excerpt(number));
        }
        const Json& pagew_json = result::number_member(page, "page_width", where);
        // Only the presence of the height is required; its value is not read.
        result::member(page, "page_height", where);
        const double pagew = pagew_json.get<double>();
        if (!(pagew > 0))
            throw ConversionError(where.text() + "의 page_width가 0 이하입니다: " + json_value_excerpt(pagew_json));

        // Scales lengths from f_.page_width to this page's own width. On a page twice as wide, a
        // dominant size of 40 and a 문간격 of 2 give a gap of 40 * 2 * 2 = 160; without a dominant
        // size, 45 takes its place.
        const double s = pagew / static_cast<double>(f_.page_width);
        문제간격 = dominant > 0 ? result::truncate_checked(static_cast<double>(dominant) * *f_.문간격 * s, "문제 간격")
                                : result::truncate_checked(static_cast<double>(*f_.문간격) * 45 * s, "문제 간격");
        long long counter = 0;
        double previous_bottom = 0;
        int previous_column = 1;
        std::optional<size_t> current;
        int group_lines = 0;

        for (size_t i = 0; i < lines.size(); ++i) {
            const Json& line = lines[i];
            const result::Where lw = line_at(p, i);
            const Json& column_json = result::number_member(line, "column", lw);
            // Added before handwritten lines and table parts are skipped, so the sum handed back
            // includes them. Each value is below 1e15, but a sum over many lines needs its own
            // overflow check.
            if (__builtin_add_overflow(예측단, result::truncate_checked(column_json.get<double>(), "column"),
                                       &예측단)) {
                throw ConversionError(lw.text() + "의 column 값이 너무 큽니다");
            }
            if (handwritten(result::member(line, "is_handwritten", lw)) && f_.손글) continue;
            if (table_part[p - first][i]) continue;

            const Json& font_size = result::number_member(line, "font_size", lw);
            const Region r = read_region(line, pagew, lw);
            const Text& text = texts[p - first][i];
            const Text markup_text = rewrite_ocr_line(result::line_source(text, line), font_size,
                                                      result::member(line, "region", lw), pagew_json, 주크기, 폰트비율);
            if (empty_markup(markup_text)) {
                const Text display = result::display_text(line);
                const bool no_text = strip(text).empty();
                // A line with neither text nor text_display is blank by nature and gives no
                // warning. Warned about or not, an empty line still opens or joins a group.
                if (!no_text || !strip(display).empty()) {
                    log::warning(lw.text() + "에서 문서에 옮길 내용을 찾지 못했습니다: " +
                                 json_excerpt(u8(no_text ? display : text)));
                }
            }
            // Cut to whole percent, as predict_column expects: on a page 2000 wide, a left edge of
            // 919 gives 45 and is column 1 of two, while 930 gives 46 and is column 2.
            const long long x = result::truncate_checked(r.x / pagew * 100, "top_left_x");
            const double centre = r.y + r.h / 2;
            const double bottom = r.y + r.h;
            const int column = predict_column(x, columns);

            // The gap runs from the bottom of the line kept before this one, in file order. At the
            // top of a page current is empty, which forces an opening.
            const bool opens = !current || r.y - previous_bottom > 문제간격 || column != previous_column;
            if (opens) {
                group_lines = 1;
                ++counter;
                text_group g;
                g.text = (미주 > 0 ? Text(kEndnote) : Text()) + markup_text;
                g.tab = column;
                g.tx = x;
                g.ty = r.y;
                g.th = r.h;
                g.wi = r.w;
                g.pagew = pagew;
                g.page = static_cast<long long>(p) + 1;
                // The fifth group opened on page 3, lying in column 2, gets 302005.
                const long long key = static_cast<long long>(page_number) * 100000 + 1000LL * column + counter;
                opened.push_back({{static_cast<long long>(page_number), p, column, counter}, key, std::move(g)});
                // An index and not a pointer, because opened may move its elements when it grows.
                current = opened.size() - 1;
            } else {
                if (++group_lines > kMaxGroupLines) {
                    throw ConversionError(lw.text() + ": 한 묶음의 줄이 너무 많습니다 (" +
                                          std::to_string(kMaxGroupLines) + "줄 초과)");
                }
                text_group& g = opened[*current].group;
                // The group's height follows the line just added; finish_text_groups takes ty + th
                // as the lower edge to measure the next gap from.
                g.th = bottom - g.ty;
                const double distance = std::fabs(centre - previous_centre);
                // At size 40, centres more than 100 apart begin a new paragraph, or more than 40
                // apart when oen is true.
                const double threshold =
                    f_.oen.value_or(false) ? font_size.get<double>() : 2.5 * font_size.get<double>();
                const bool same_row = distance < kSameRow;
                // Both tests can hold at once: size 6 gives a threshold of 15, so centres 18 apart
                // get the row join and then the paragraph mark.
                const bool far = distance > threshold;
                if (same_row) g.text += kRowJoin;
                if (far) g.text += kParagraph;
                // Lines of one paragraph: keep the words of the two lines apart.
                if (!same_row && !far && !g.text.empty() && !markup_text.empty() && !is_space(g.text.back()) &&
                    !is_space(markup_text.front()) && !ends_with(g.text, kLineBreak) &&
                    !ends_with(g.text, kParagraph)) {
                    g.text += U' ';
                }
                g.text += markup_text;
            }
            text_group& g = opened[*current].group;
            // Takes the whole group text, since a mark's place inside or outside an equation
            // depends on all that stands before it. A "\n" between lines becomes "\p", while the
            // one that begins "\neq" in an equation stays.
            g.text = result::replace_outside_math(g.text, kParagraph, kLineBreak);
            previous_column = column;
            previous_centre = centre;
            previous_bottom = bottom;
            g.text = format_answer_choices(g.text);
        }
    }

    // Lines may switch back and forth between columns: groups opened in columns 1, 2, 1 of a page
    // come out as 1, 1, 2.
    std::stable_sort(opened.begin(), opened.end(), [](const Opened& a, const Opened& b) { return a.order < b.order; });
    result::GroupList groups;
    groups.reserve(opened.size());
    for (auto& o : opened) groups.emplace_back(o.key, std::vector<text_group>{std::move(o.group)});
    finish_text_groups(groups, 문제간격);
    return {std::move(groups), 예측단};
}

void ResultConverter::finish_text_groups(GroupList& groups, long long 문제간격) {
    // Group pages count from 1, so 0 makes the first group take the page-change branch.
    long long previous_page = 0;
    int previous_column = 1;
    double previous_bottom = 0;
    for (size_t i = 0; i < groups.size(); ++i) {
        for (text_group& g : groups[i].second) {
            bool page_break = false;
            if (g.page != previous_page) {
                const Text number = u32(std::to_string(g.page));
                if (f_.작페) {
                    const Text label = U"- " + number + U"페이지- " + Text(kParagraph);
                    if (i == 0) {
                        g.text = label + g.text;
                    } else {
                        g.text = Text(kColumnBreak) + label + g.text;
                        // Tells the column check below that a break is already there, so a new
                        // page that also changes the column does not get a second one.
                        page_break = true;
                    }
                } else if (i >= 1) {
                    g.text = Text(kColumnBreak) + U" " + g.text;
                    page_break = true;
                }
                previous_page = g.page;
            }
            g.text = replace(g.text, kRowJoin, U"");
            g.text += kParagraph;
            while (starts_with(g.text, kLineBreak)) g.text.erase(0, kLineBreak.size());

            Text prefix;
            const double unit = g.pagew / static_cast<double>(f_.page_width) * 65;
            if (g.ty - previous_bottom > 문제간격 || g.tab != previous_column) {
                if (g.tab == previous_column && i >= 1) {
                    // On a page twice f_.page_width wide, one blank paragraph stands for 130
                    // units, so a gap of 400 gives three.
                    const long long n = result::truncate_checked((g.ty - previous_bottom) / unit, "빈 줄 수");
                    for (long long k = 0; k < n; ++k) prefix += kParagraph;
                } else if (g.tab != previous_column && !page_break) {
                    prefix = kColumnBreak;
                }
            }
            previous_column = g.tab;
            previous_bottom = g.ty + g.th;
            if (!prefix.empty()) g.text = prefix + g.text;
            g.text = space_dollars(g.text);
        }
    }
}

}  // namespace tovi::result
