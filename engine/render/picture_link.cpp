/*
 * Takes a picture link apart into address, page, file name and crop box, and works out sizes from
 * such values. The number parser is shared: a bad number fails the link, while a bad width field
 * only means no scaling.
 */
#include "engine/render/picture_link.h"

#include <charconv>
#include <stdexcept>

#include "engine/render/markup_text.h"
#include "platform/error/error.h"

namespace tovi::render {
namespace {

// Accepts surrounding blanks and a leading "+", which from_chars itself refuses; empty text,
// trailing characters and overflow throw.
long long query_number(TextView text) {
    const std::string s = u8(strip(text));
    long long v = 0;
    const char* b = s.data();
    const char* e = b + s.size();
    if (b != e && *b == '+') ++b;
    const auto [end, ec] = std::from_chars(b, e, v);
    if (s.empty() || ec != std::errc() || end != e)
        throw Error(ErrorKind::outside_input, "그림 주소의 값이 정수가 아닙니다: " + s);
    return v;
}

}  // namespace

PictureLink read_picture_link(const Text& ur1, const std::string& mathpi) {
    Text link = replace(ur1, U"RaroDirur", u32(mathpi));
    // Removes the closing parenthesis too, so what follows "(" is the bare address.
    link = replace(replace(link, U"\\", U""), U")", U"");
    const std::vector<Text> parts = split(link, U"(");
    if (parts.size() < 2) throw Error(ErrorKind::outside_input, "그림 주소에 '('가 없습니다: " + u8(ur1));
    PictureLink p;
    Text ur = parts[1];
    const Pos q = find(ur, U"?");
    Text url = q >= 0 ? typeset::cut(ur, 0, q) : ur;
    if (q < 0) throw Error(ErrorKind::outside_input, "그림 주소에 잘라낼 영역이 없습니다: " + u8(ur));
    const std::vector<Text> qs = split(ur, U"?");
    for (const Text& piece : split(qs[1], U"&")) {
        const Pos eq = find(piece, U"=");
        const auto value = [&] { return query_number(typeset::cut(piece, eq + 1)); };
        // The pieces may come in any order; a name absent from the query leaves its field at the
        // struct's default.
        if (contains(piece, U"height=")) p.height = value();
        if (contains(piece, U"width=")) p.width = value();
        if (contains(piece, U"top_left_y=")) p.top_left_y = value();
        if (contains(piece, U"top_left_x=")) p.top_left_x = value();
    }
    p.area = CropBox{p.top_left_x, p.top_left_y, p.top_left_x + p.width, p.top_left_y + p.height};

    const Pos jpg = find(url, U".jpg");
    const std::vector<Text> dashes = split(jpg >= 0 ? typeset::cut(url, 0, jpg) : url, U"-");
    if (dashes.size() < 2)
        throw Error(ErrorKind::outside_input, "그림 주소에서 쪽 번호를 찾을 수 없습니다: " + u8(url));
    p.page = u8(dashes[1]);
    const Pos slash = rfind(url, U"/");
    p.file_name = u8(typeset::cut(url, slash + 1));
    // An address already on "https:" does not contain "http:" and stays as it is.
    p.ur = u8(replace(ur, U"http:", U"https:"));
    p.url = u8(replace(url, U"http:", U"https:"));
    return p;
}

// Scales by dpi / 250 and drops the fraction: at 300 dpi, 101 becomes 121; at 250 nothing changes.
CropBox scale_box(const CropBox& b, int dpi) {
    const double s = static_cast<double>(dpi) / 250;
    const auto at = [s](long long v) { return static_cast<long long>(static_cast<double>(v) * s); };
    return CropBox{at(b.left), at(b.top), at(b.right), at(b.bottom)};
}

// With "80~" and a page width of 400 the factor is 5, so 200 by 100 becomes 100 by 50. Without a
// usable positive width it is 20 by 10.
PaperSize paper_size(const Text& width_field, long long width, long long height, int page_width) {
    long long w = 0;
    try {
        w = query_number(replace(width_field, U"~", U""));
    } catch (const std::exception&) {
        w = 0;
    }
    if (w > 0) {
        const double r = static_cast<double>(page_width) / static_cast<double>(w);
        return PaperSize{static_cast<double>(width) * r / 10, static_cast<double>(height) * r / 10};
    }
    return PaperSize{static_cast<double>(width) / 10, static_cast<double>(height) / 10};
}

}  // namespace tovi::render
