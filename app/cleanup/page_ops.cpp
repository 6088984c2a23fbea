#include "app/cleanup/page_ops.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <optional>
#include <string>

#if defined(__x86_64__)
#include <tmmintrin.h>
#endif

#include "platform/log/process_log.h"

// Every operation works on stripes of rows in parallel, so that a stripe's
// masks stay in the cache, and gives exactly what the same OpenCV calls on the
// whole page give: a stripe reads as many rows around it as its filters reach.

namespace tovi::cleanup {

namespace {

const cv::Scalar kWhite(255, 255, 255);
const cv::Scalar kBlack(0, 0, 0);

constexpr int kStripeRows = 64;

cv::Mat square(int size) { return cv::getStructuringElement(cv::MORPH_RECT, cv::Size(size, size)); }

// Calls fn(first, end) for consecutive stripes of [0, rows), in parallel.
template <class Fn>
void for_stripes(int rows, const Fn& fn) {
    const int n = (rows + kStripeRows - 1) / kStripeRows;
    cv::parallel_for_(cv::Range(0, n), [&](const cv::Range& r) {
        for (int i = r.start; i < r.end; ++i) fn(i * kStripeRows, std::min(rows, (i + 1) * kStripeRows));
    });
}

cv::Mat parallel_clone(const cv::Mat& page) {
    cv::Mat out(page.size(), page.type());
    for_stripes(page.rows, [&](int y0, int y1) {
        cv::Mat dst = out.rowRange(y0, y1);
        page.rowRange(y0, y1).copyTo(dst);
    });
    return out;
}

// ---- Quarter turns --------------------------------------------------------
//
// cv::warpAffine with bilinear sampling works in fixed point: the inverted
// matrix in 1/1024 pixel, the sample point in 1/32. For a quarter turn every
// output row and column then samples one source column and row (or one pair of
// them, each weighed 1/2), so the warp is a transpose or flip followed by a
// rounded mean of two or four neighbours. quarter_turn() repeats that fixed
// point arithmetic to find the mapping and returns nothing when it is not of
// that form; the caller then warps.

// Along one output axis: source index = base + step * output index; `half`
// when each output pixel is the mean of that source pixel and the next.
struct AxisMap {
    int base = 0;
    int step = 1;
    bool half = false;
};

struct QuarterTurn {
    bool transposed = false;  // output x runs along source y
    AxisMap along_x;          // output columns
    AxisMap along_y;          // output rows
};

std::optional<QuarterTurn> quarter_turn(const cv::Mat& forward, cv::Size src, cv::Size dst) {
    if (std::max({src.width, src.height, dst.width, dst.height}) > 30000) return std::nullopt;
    double M[6];
    for (int k = 0; k < 6; ++k) M[k] = forward.at<double>(k / 3, k % 3);
    // Inverted as warpAffine inverts it.
    double D = M[0] * M[4] - M[1] * M[3];
    D = D != 0 ? 1. / D : 0;
    const double a11 = M[4] * D, a22 = M[0] * D;
    M[0] = a11;
    M[1] *= -D;
    M[3] *= -D;
    M[4] = a22;
    const double b1 = -M[0] * M[2] - M[1] * M[5];
    const double b2 = -M[3] * M[2] - M[4] * M[5];
    M[2] = b1;
    M[5] = b2;

    constexpr int kScale = 1024;     // matrix fixed point
    constexpr int kRoundDelta = 16;  // half of 1/32 in 1/1024
    auto adelta = [&](int x) { return cv::saturate_cast<int>(M[0] * x * kScale); };
    auto bdelta = [&](int x) { return cv::saturate_cast<int>(M[3] * x * kScale); };
    auto x0 = [&](int y) { return cv::saturate_cast<int>((M[1] * y + M[2]) * kScale) + kRoundDelta; };
    auto y0 = [&](int y) { return cv::saturate_cast<int>((M[4] * y + M[5]) * kScale) + kRoundDelta; };

    // The step (+1 or -1) of f(i) = f(0) + step * 1024 * i over [0, n), or 0.
    auto unit_step = [&](auto f, int n) {
        const int first = f(0);
        const int step = n > 1 ? (f(1) - first) / kScale : 1;
        if (step != 1 && step != -1) return 0;
        for (int i = 0; i < n; ++i)
            if (f(i) != first + step * kScale * i) return 0;
        return step;
    };
    auto constant = [&](auto f, int n) {
        const int first = f(0);
        for (int i = 1; i < n; ++i)
            if (f(i) != first) return false;
        return true;
    };

    QuarterTurn t;
    int sx = 0, sy = 0;
    if (constant(bdelta, dst.width) && bdelta(0) == 0 && constant(x0, dst.height)) {
        sx = unit_step(adelta, dst.width);
        sy = unit_step(y0, dst.height);
        t.transposed = false;
    } else if (constant(adelta, dst.width) && adelta(0) == 0 && constant(y0, dst.height)) {
        sx = unit_step(x0, dst.height);
        sy = unit_step(bdelta, dst.width);
        t.transposed = true;
    }
    if (sx == 0 || sy == 0) return std::nullopt;
    // Sample points in 1/32: integer part >> 5, fraction & 31.
    const int px = (t.transposed ? x0(0) : x0(0) + adelta(0)) >> 5;
    const int py = (t.transposed ? y0(0) + bdelta(0) : y0(0)) >> 5;
    const int fx = px & 31, fy = py & 31;
    if ((fx != 0 && fx != 16) || (fy != 0 && fy != 16)) return std::nullopt;
    const AxisMap map_x{px >> 5, sx, fx == 16};
    const AxisMap map_y{py >> 5, sy, fy == 16};
    t.along_x = t.transposed ? map_y : map_x;
    t.along_y = t.transposed ? map_x : map_y;
    return t;
}

#if defined(__x86_64__)
// Byte shuffles that reverse the order of 16 three-byte pixels: output
// vector o takes lane l of input vector i where kReverse[o][i][l] < 16.
struct ReverseMasks {
    alignas(16) unsigned char m[3][3][16];
};
constexpr ReverseMasks reverse_masks() {
    ReverseMasks r{};
    for (int p = 0; p < 48; ++p) {
        const int q = 3 * (15 - p / 3) + p % 3;
        for (int i = 0; i < 3; ++i) r.m[p / 16][i][p % 16] = q / 16 == i ? static_cast<unsigned char>(q % 16) : 0x80;
    }
    return r;
}
constexpr ReverseMasks kReverse = reverse_masks();

__attribute__((target("ssse3"))) int reversed_pixels_ssse3(const uchar* s, uchar* d, int n) {
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const uchar* block = s - 3 * (i + 15);
        __m128i in[3];
        for (int k = 0; k < 3; ++k) in[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * k));
        for (int o = 0; o < 3; ++o) {
            __m128i v = _mm_setzero_si128();
            for (int k = 0; k < 3; ++k)
                v = _mm_or_si128(
                    v, _mm_shuffle_epi8(in[k], _mm_load_si128(reinterpret_cast<const __m128i*>(kReverse.m[o][k]))));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 3 * i + 16 * o), v);
        }
    }
    return i;
}
#endif

// Copies `n` pixels from `s` on, going backwards through the source, to `d`.
void reversed_pixels(const uchar* s, uchar* d, int n) {
    int i = 0;
#if defined(__x86_64__)
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3) i = reversed_pixels_ssse3(s, d, n);
#endif
    for (; i < n; ++i) std::memcpy(d + 3 * i, s - 3 * i, 3);
}

// Fills `q`, whose pixel (0, 0) is output point (c0, r0), with the source
// pixel each output point maps to (half steps aside), white off the page.
void place(const cv::Mat& page, const QuarterTurn& t, cv::Mat& q, int c0, int r0) {
    const AxisMap& mx = t.along_x;
    const AxisMap& my = t.along_y;
    const int nx = t.transposed ? page.rows : page.cols;  // source extent along output x
    const int ny = t.transposed ? page.cols : page.rows;
    auto on_page = [](const AxisMap& m, int n, int lo, int hi, int& a, int& b) {
        a = std::max(lo, m.step > 0 ? -m.base : m.base - (n - 1));
        b = std::min(hi, m.step > 0 ? n - 1 - m.base : m.base);
        return a <= b;
    };
    int xa, xb, ya, yb;
    if (!on_page(mx, nx, c0, c0 + q.cols - 1, xa, xb) || !on_page(my, ny, r0, r0 + q.rows - 1, ya, yb)) {
        q.setTo(kWhite);
        return;
    }
    const cv::Rect on(xa - c0, ya - r0, xb - xa + 1, yb - ya + 1);
    q.rowRange(0, on.y).setTo(kWhite);
    q.rowRange(on.y + on.height, q.rows).setTo(kWhite);
    q(cv::Rect(0, on.y, on.x, on.height)).setTo(kWhite);
    q(cv::Rect(on.x + on.width, on.y, q.cols - on.x - on.width, on.height)).setTo(kWhite);

    const ptrdiff_t row = static_cast<ptrdiff_t>(page.step[0]);
    const ptrdiff_t unit_x = t.transposed ? row : 3;  // next source pixel along output x
    const ptrdiff_t unit_y = t.transposed ? 3 : row;
    auto source = [&](int x, int y) {
        return page.data + (mx.base + mx.step * x) * unit_x + (my.base + my.step * y) * unit_y;
    };
    if (!t.transposed) {
        for (int y = ya; y <= yb; ++y) {
            uchar* d = q.ptr<uchar>(y - r0) + 3 * (xa - c0);
            if (mx.step > 0)
                std::memcpy(d, source(xa, y), static_cast<size_t>(3 * (xb - xa + 1)));
            else
                reversed_pixels(source(xa, y), d, xb - xa + 1);
        }
        return;
    }
    // Transposing: tiles of 64 x 64 read a small block of the source at a
    // time. A pixel moves as four bytes (the fourth is overwritten next),
    // except the last of a tile row and those of the source's last column.
    constexpr int kTile = 64;
    const ptrdiff_t dx = mx.step * unit_x;
    for (int x0 = xa; x0 <= xb; x0 += kTile) {
        const int x1 = std::min(xb + 1, x0 + kTile);
        for (int y = ya; y <= yb; ++y) {
            const uchar* p = source(x0, y);
            uchar* d = q.ptr<uchar>(y - r0) + 3 * (x0 - c0);
            int x = x0;
            if (my.base + my.step * y < page.cols - 1)
                for (; x < x1 - 1; ++x, p += dx, d += 3) std::memcpy(d, p, 4);
            for (; x < x1; ++x, p += dx, d += 3) std::memcpy(d, p, 3);
        }
    }
}

// The rounded means of warpAffine's weights of 1/2 and 1/4 over `n` bytes:
// of a[i] and a[i + 3] (half step along x), of a[i] and b[i] (along y), or
// of all four.
__attribute__((target_clones("default", "avx2"))) void mean_bytes(const uchar* __restrict a, const uchar* __restrict b,
                                                                  uchar* __restrict d, int n, bool half_x,
                                                                  bool half_y) {
    if (half_x && half_y)
        for (int i = 0; i < n; ++i) d[i] = static_cast<uchar>((a[i] + a[i + 3] + b[i] + b[i + 3] + 2) >> 2);
    else if (half_y)
        for (int i = 0; i < n; ++i) d[i] = static_cast<uchar>((a[i] + b[i] + 1) >> 1);
    else
        for (int i = 0; i < n; ++i) d[i] = static_cast<uchar>((a[i] + a[i + 3] + 1) >> 1);
}

// Output rows [y0, y1) of the turn: the source pixels placed in output order,
// then, for half steps, each output pixel the mean of its neighbours.
void turn_stripe(const cv::Mat& page, const QuarterTurn& t, cv::Mat& out, int y0, int y1) {
    const AxisMap& mx = t.along_x;
    const AxisMap& my = t.along_y;
    if (!mx.half && !my.half) {
        cv::Mat rows = out.rowRange(y0, y1);
        place(page, t, rows, 0, y0);
        return;
    }
    // The neighbour of a half step lies one output pixel before or after.
    // A transposing turn places chunks of columns, so that the placed pixels
    // stay in the cache while the source is read across.
    const int chunk = t.transposed ? 256 : out.cols;
    const int c0 = mx.half && mx.step < 0 ? -1 : 0;
    const int r0 = y0 + (my.half && my.step < 0 ? -1 : 0);
    cv::Mat q(y1 - y0 + (my.half ? 1 : 0), chunk + (mx.half ? 1 : 0), CV_8UC3);
    for (int x = 0; x < out.cols; x += chunk) {
        const int w = std::min(chunk, out.cols - x);
        cv::Mat part = q.colRange(0, w + (mx.half ? 1 : 0));
        place(page, t, part, c0 + x, r0);
        for (int y = y0; y < y1; ++y)
            mean_bytes(part.ptr<uchar>(y - y0), part.ptr<uchar>(y - y0 + (my.half ? 1 : 0)), out.ptr<uchar>(y) + 3 * x,
                       3 * w, mx.half, my.half);
    }
}

}  // namespace

std::set<int> removal_candidates(const std::vector<TextBlock>& blocks, double threshold) {
    std::set<int> ids;
    for (const auto& b : blocks)
        if (b.confidence < threshold) ids.insert(b.id);
    return ids;
}

cv::Mat page_rotation_matrix(cv::Size size, double angle, cv::Size& turned) {
    const double w = size.width;
    const double h = size.height;
    const double theta = angle * (M_PI / 180.0);
    const double s = std::sin(theta);
    const double c = std::cos(theta);
    const int new_w = static_cast<int>(std::ceil(std::fabs(h * s) + std::fabs(w * c)));
    const int new_h = static_cast<int>(std::ceil(std::fabs(w * s) + std::fabs(h * c)));
    cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(static_cast<float>(w / 2), static_cast<float>(h / 2)), angle, 1.0);
    m.at<double>(0, 2) += new_w / 2.0 - w / 2.0;
    m.at<double>(1, 2) += new_h / 2.0 - h / 2.0;
    turned = cv::Size(new_w, new_h);
    return m;
}

cv::Mat rotate_page_image(const cv::Mat& page, double angle) {
    if (angle == 0) return parallel_clone(page);
    cv::Size turned;
    const cv::Mat m = page_rotation_matrix(page.size(), angle, turned);
    std::optional<QuarterTurn> quarter;
    if (page.type() == CV_8UC3 && !page.empty() && turned.area() > 0) quarter = quarter_turn(m, page.size(), turned);
    cv::Mat out;
    if (!quarter) {
        cv::warpAffine(page, out, m, turned, cv::INTER_LINEAR, cv::BORDER_CONSTANT, kWhite);
        return out;
    }
    out.create(turned, CV_8UC3);
    for_stripes(out.rows, [&](int y0, int y1) { turn_stripe(page, *quarter, out, y0, y1); });
    return out;
}

cv::Mat process_remove_red_ink(const cv::Mat& page, int black_thresh) {
    CV_Assert(page.type() == CV_8UC3 && !page.empty());
    const int rows = page.rows;
    cv::Mat red(page.size(), CV_8UC1);
    std::vector<uchar> red_row(rows, 0);
    for_stripes(rows, [&](int y0, int y1) {
        cv::Mat hsv, low, high;
        cv::cvtColor(page.rowRange(y0, y1), hsv, cv::COLOR_BGR2HSV);
        cv::inRange(hsv, cv::Scalar(0, 30, 20), cv::Scalar(15, 255, 255), low);
        cv::inRange(hsv, cv::Scalar(170, 60, 60), cv::Scalar(180, 255, 255), high);
        cv::Mat dst = red.rowRange(y0, y1);
        cv::bitwise_or(low, high, dst);
        for (int y = y0; y < y1; ++y) red_row[y] = cv::countNonZero(red.row(y)) > 0;
    });

    // The closing (two 5 x 5 dilations, two erosions) and the 3 x 3 dilation
    // reach 9 rows; the dark mask's dilation 1. Rows with no red that near
    // keep their colour.
    constexpr int kReach = 9;
    cv::Mat out(page.size(), CV_8UC3);
    for_stripes(rows, [&](int y0, int y1) {
        const int a = std::max(0, y0 - kReach), b = std::min(rows, y1 + kReach);
        cv::Mat dst = out.rowRange(y0, y1);
        page.rowRange(y0, y1).copyTo(dst);
        if (std::find(red_row.begin() + a, red_row.begin() + b, 1) == red_row.begin() + b) return;

        cv::Mat closed;
        cv::morphologyEx(red.rowRange(a, b), closed, cv::MORPH_CLOSE, square(5), cv::Point(-1, -1), 2);
        cv::dilate(closed, closed, square(3));
        const int ga = std::max(0, y0 - 1), gb = std::min(rows, y1 + 1);
        cv::Mat grey, dark;
        cv::cvtColor(page.rowRange(ga, gb), grey, cv::COLOR_BGR2GRAY);
        cv::compare(grey, black_thresh, dark, cv::CMP_LE);
        cv::dilate(dark, dark, square(3));

        const cv::Mat in_red = closed.rowRange(y0 - a, y1 - a);
        cv::Mat red_dark, red_light;
        cv::bitwise_and(in_red, dark.rowRange(y0 - ga, y1 - ga), red_dark);
        cv::bitwise_xor(in_red, red_dark, red_light);  // red and not dark
        dst.setTo(kWhite, red_light);
        dst.setTo(kBlack, red_dark);
    });
    return out;
}

cv::Mat process_remove_background_shading(const cv::Mat& page, int threshold) {
    CV_Assert(page.type() == CV_8UC3 && !page.empty());
    cv::Mat out(page.size(), CV_8UC3);
    for_stripes(page.rows, [&](int y0, int y1) {
        const cv::Mat in = page.rowRange(y0, y1);
        cv::Mat grey, light, light3;
        cv::cvtColor(in, grey, cv::COLOR_BGR2GRAY);
        cv::compare(grey, threshold, light, cv::CMP_GT);
        cv::cvtColor(light, light3, cv::COLOR_GRAY2BGR);
        cv::Mat dst = out.rowRange(y0, y1);
        cv::bitwise_or(in, light3, dst);  // 255 where light, the pixel elsewhere
    });
    return out;
}

namespace {

// A part of the page holding chosen rectangles, at least 2 px clear of every
// rectangle of another part: the opening reaches 2 px, so each part is
// cleaned on its own.
struct RemovalArea {
    cv::Rect area;
    std::vector<cv::Rect> rects;
};

std::vector<RemovalArea> removal_areas(const std::vector<cv::Rect>& rects, cv::Size page) {
    const cv::Rect whole(cv::Point(0, 0), page);
    std::vector<RemovalArea> areas;
    for (const cv::Rect& r : rects)
        areas.push_back({cv::Rect(r.x - 2, r.y - 2, r.width + 4, r.height + 4) & whole, {r}});
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < areas.size() && !merged; ++i)
            for (size_t j = i + 1; j < areas.size(); ++j) {
                if ((areas[i].area & areas[j].area).empty()) continue;
                areas[i].area |= areas[j].area;
                areas[i].rects.insert(areas[i].rects.end(), areas[j].rects.begin(), areas[j].rects.end());
                areas.erase(areas.begin() + static_cast<long>(j));
                merged = true;
                break;
            }
    }
    return areas;
}

}  // namespace

cv::Mat _apply_handwriting_removal(const cv::Mat& page, const std::vector<TextBlock>& blocks,
                                   const std::set<int>& removal_ids) {
    try {
        if (page.empty() || (page.channels() != 3 && page.channels() != 4)) {
            log::error("블록 제거 처리: 처리할 수 없는 그림 (" +
                       (page.empty() ? std::string("비어 있음") : std::to_string(page.channels()) + "채널") + ")");
            return page;
        }
        cv::Mat source = page;
        if (page.depth() != CV_8U) page.convertTo(source, CV_8U, page.depth() == CV_16U ? 1.0 / 257.0 : 1.0);
        if (source.channels() == 4) cv::cvtColor(source, source, cv::COLOR_BGRA2BGR);

        const int W = source.cols;
        const int H = source.rows;
        std::vector<cv::Rect> rects;
        for (const auto& b : blocks) {
            if (!removal_ids.count(b.id)) continue;
            const std::string id = std::to_string(b.id);
            if (b.w <= 0 || b.h <= 0) {
                log::warning("블록 " + id + " 크기 오류: w=" + std::to_string(b.w) + ", h=" + std::to_string(b.h));
                continue;
            }
            // 64-bit sums: a block far off the page must not overflow.
            const long long x1 = std::max<long long>(0, static_cast<long long>(b.x) - 15);
            const long long y1 = std::max<long long>(0, static_cast<long long>(b.y) - 15);
            const long long x2 = std::min<long long>(W, static_cast<long long>(b.x) + b.w + 15);
            const long long y2 = std::min<long long>(H, static_cast<long long>(b.y) + b.h + 15);
            if (x2 > x1 && y2 > y1) {
                // Both corners included, clipped to the picture.
                const long long right = std::min<long long>(x2, W - 1);
                const long long bottom = std::min<long long>(y2, H - 1);
                if (right >= x1 && bottom >= y1)
                    rects.emplace_back(static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(right - x1 + 1),
                                       static_cast<int>(bottom - y1 + 1));
                else
                    rects.emplace_back();  // drawn, but wholly off the picture
            } else {
                log::warning("블록 " + id + " 좌표 오류: x1=" + std::to_string(x1) + ", y1=" + std::to_string(y1) +
                             ", x2=" + std::to_string(x2) + ", y2=" + std::to_string(y2));
            }
        }
        log::info("블록 제거 처리: 전체 " + std::to_string(blocks.size()) + "개 중 " + std::to_string(rects.size()) +
                  "개 블록 제거 (removal_ids: " + std::to_string(removal_ids.size()) + "개)");
        rects.erase(std::remove_if(rects.begin(), rects.end(), [](const cv::Rect& r) { return r.empty(); }),
                    rects.end());

        cv::Mat out = parallel_clone(source);
        // Stripes of every area; a stripe reads the 2 rows around it that the
        // opening reaches, from the unchanged source.
        struct Task {
            const RemovalArea* part;
            int y0, y1;
        };
        const std::vector<RemovalArea> areas = removal_areas(rects, source.size());
        std::vector<Task> tasks;
        for (const auto& a : areas)
            for (int y = a.area.y; y < a.area.y + a.area.height; y += kStripeRows)
                tasks.push_back({&a, y, std::min(a.area.y + a.area.height, y + kStripeRows)});
        const cv::Mat cross = cv::getStructuringElement(cv::MORPH_CROSS, {3, 3});
        cv::parallel_for_(cv::Range(0, static_cast<int>(tasks.size())), [&](const cv::Range& range) {
            for (int k = range.start; k < range.end; ++k) {
                const Task& t = tasks[k];
                const cv::Rect& area = t.part->area;
                const int a = std::max(area.y, t.y0 - 2), b = std::min(area.y + area.height, t.y1 + 2);
                const cv::Rect band(area.x, a, area.width, b - a);
                cv::Mat grey, ink, chosen = cv::Mat::zeros(band.size(), CV_8UC1);
                for (const cv::Rect& r : t.part->rects) {
                    const cv::Rect in_band = r & band;
                    if (!in_band.empty()) chosen(in_band - band.tl()).setTo(255);
                }
                cv::cvtColor(source(band), grey, cv::COLOR_BGR2GRAY);
                cv::compare(grey, 200, ink, cv::CMP_LE);
                cv::bitwise_and(ink, chosen, ink);
                cv::morphologyEx(ink, ink, cv::MORPH_OPEN, cross);
                cv::Mat dst = out(cv::Rect(area.x, t.y0, area.width, t.y1 - t.y0));
                dst.setTo(kWhite, ink.rowRange(t.y0 - a, t.y1 - a));
            }
        });
        return out;
    } catch (const std::exception& e) {
        log::error(std::string("블록 제거 처리 오류: ") + e.what());
        return page;
    }
}

}  // namespace tovi::cleanup
