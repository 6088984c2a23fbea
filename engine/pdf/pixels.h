#pragma once
// A picture in memory: 8-bit samples, three a pixel, rows packed without
// padding, in the order the caller asked for (red-green-blue unless said).

#include <cstddef>
#include <vector>

namespace tovi::pdf {

enum class Order { rgb, bgr };

struct Pixels {
    int width = 0;
    int height = 0;
    Order order = Order::rgb;
    std::vector<unsigned char> samples;  // width * height * 3 bytes

    std::size_t stride() const { return static_cast<std::size_t>(width) * 3; }
    bool empty() const { return width <= 0 || height <= 0; }
};

// Somebody else's pixels, borrowed for the length of a call (an OpenCV
// matrix, a Qt image): `stride` bytes from one row to the next.
struct PixelView {
    const unsigned char* data = nullptr;
    int width = 0;
    int height = 0;
    std::size_t stride = 0;
    Order order = Order::rgb;
};

inline PixelView view_of(const Pixels& p) { return {p.samples.data(), p.width, p.height, p.stride(), p.order}; }

}  // namespace tovi::pdf
