#include "engine/render/picture_file.h"

#include <algorithm>
#include <opencv2/imgcodecs.hpp>
#include <stdexcept>
#include <vector>

namespace tovi::render {
namespace {

cv::Mat decode(const std::string& path) {
    cv::Mat m;
    try {
        m = cv::imread(path, cv::IMREAD_COLOR);
    } catch (const cv::Exception& e) {
        throw std::runtime_error("그림을 읽을 수 없습니다: " + path + ": " + e.what());
    }
    if (m.empty()) throw std::runtime_error("그림을 읽을 수 없습니다: " + path);
    return m;
}

void encode(const std::string& path, const cv::Mat& m) {
    bool ok = false;
    try {
        ok = cv::imwrite(path, m, {cv::IMWRITE_JPEG_QUALITY, 75});
    } catch (const cv::Exception& e) {
        throw std::runtime_error("그림을 저장할 수 없습니다: " + path + ": " + e.what());
    }
    if (!ok) throw std::runtime_error("그림을 저장할 수 없습니다: " + path);
}

}  // namespace

void reencode_picture(const std::string& from, const std::string& to) { encode(to, decode(from)); }

void cut_picture(const std::string& from, const std::string& to, const CropBox& box) {
    const cv::Mat m = decode(from);
    const long long left = std::clamp<long long>(box.left, 0, m.cols);
    const long long top = std::clamp<long long>(box.top, 0, m.rows);
    const long long right = std::clamp<long long>(box.right, 0, m.cols);
    const long long bottom = std::clamp<long long>(box.bottom, 0, m.rows);
    if (right <= left || bottom <= top) {
        throw std::runtime_error("잘라낼 영역이 그림 밖에 있습니다: " + from + " (" + std::to_string(box.left) + ", " +
                                 std::to_string(box.top) + ", " + std::to_string(box.right) + ", " +
                                 std::to_string(box.bottom) + ")");
    }
    const cv::Rect r(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                     static_cast<int>(bottom - top));
    encode(to, m(r).clone());
}

}  // namespace tovi::render
