/*
 * Re-encodes a picture file, whole or cut to a box. Both functions decode the source into memory
 * and pass a borrowed view to the writer, whose target extension decides the format.
 */
#include "engine/render/picture_file.h"

#include <algorithm>
#include <cstring>

#include "engine/pdf/picture_io.h"
#include "platform/error/error.h"

namespace tovi::render {

void reencode_picture(const std::string& from, const std::string& to) {
    const pdf::Pixels picture = pdf::read_picture(from);
    pdf::write_picture(to, pdf::view_of(picture));
}

void cut_picture(const std::string& from, const std::string& to, const CropBox& box) {
    const pdf::Pixels m = pdf::read_picture(from);
    // In a picture 100 wide, left -20 and right 150 become 0 and 100. A box wholly outside
    // collapses to no width or height and is refused below.
    const long long left = std::clamp<long long>(box.left, 0, m.width);
    const long long top = std::clamp<long long>(box.top, 0, m.height);
    const long long right = std::clamp<long long>(box.right, 0, m.width);
    const long long bottom = std::clamp<long long>(box.bottom, 0, m.height);
    if (right <= left || bottom <= top) {
        throw Error(ErrorKind::outside_input, "잘라낼 영역이 그림 밖에 있습니다: " + from + " (" +
                                                  std::to_string(box.left) + ", " + std::to_string(box.top) + ", " +
                                                  std::to_string(box.right) + ", " + std::to_string(box.bottom) + ")");
    }
    // The cut borrows the rows of the decoded picture.
    const pdf::PixelView cut{m.samples.data() + static_cast<size_t>(top) * m.stride() + static_cast<size_t>(left) * 3,
                             static_cast<int>(right - left), static_cast<int>(bottom - top), m.stride(), m.order};
    // The view keeps the full picture's stride, so each step skips the uncut part of a row. In a
    // picture 200 wide, a cut at left 10, top 2 starts at byte 2 * 600 + 30 = 1230.
    pdf::write_picture(to, cut);
}

}  // namespace tovi::render
