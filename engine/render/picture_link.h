#pragma once
// What a picture link of the result markup says: the crop and page
// addresses on the image host, the crop box, the page and the file name;
// the crop box scaled for a local rendering, and the size on paper.

#include <string>

#include "engine/core/text.h"

namespace tovi::render {

// Pixels of the OCR page picture; right and bottom are exclusive.
struct CropBox {
    long long left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const CropBox&) const = default;
};

struct PictureLink {
    std::string ur;   // crop address, with its query, https
    std::string url;  // page address, without the query, https
    long long height = 0, width = 0, top_left_y = 0, top_left_x = 0;
    CropBox area;
    std::string page;       // the source page counted from 1, as text
    std::string file_name;  // last path segment of the page address
};

// Reads `ur1` ("![](" address ")") after putting `mathpi` in place of the
// host placeholder. Throws Error (outside_input) for a link without "(" or
// without a query, a query value that is not a whole number, or an address
// without "-" before ".jpg".
PictureLink read_picture_link(const Text& ur1, const std::string& mathpi);

// The box on a page rendered at `dpi` (the OCR picture counts as 250 dpi);
// each edge scaled in double precision and cut toward zero.
CropBox scale_box(const CropBox& box, int dpi);

struct PaperSize {
    double width_mm = 0, height_mm = 0;
};
// The picture keeps its share of the page width: `width_field` is the page
// picture's width in pixels followed by "~"; when it is not a positive
// whole number, ten pixels make a millimetre.
PaperSize paper_size(const Text& width_field, long long width, long long height, int page_width);

}  // namespace tovi::render
