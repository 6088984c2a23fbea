// Writes the synthetic scan page before and after each removal as PNG files
// into the folder given, to be looked at by eye.

#include <cstdio>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "app/cleanup/page_ops.h"
#include "cleanup/synthetic_page.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out);
    tovi::test::SyntheticLayout layout;
    const cv::Mat page = tovi::test::synthetic_scan_page(1240, 1754, &layout);
    using namespace tovi::cleanup;
    const cv::Mat red = process_remove_red_ink(page, 90);
    const cv::Mat shading = process_remove_background_shading(page, 210);
    const TextBlock note{
        0, layout.handwriting.x, layout.handwriting.y, layout.handwriting.width, layout.handwriting.height, 0.2};
    const cv::Mat hand = _apply_handwriting_removal(page, {note}, {0});
    const cv::Mat all = _apply_handwriting_removal(process_remove_background_shading(red, 210), {note}, {0});
    const std::pair<const char*, const cv::Mat*> files[] = {{"0_before.png", &page},
                                                            {"1_red_ink.png", &red},
                                                            {"2_shading.png", &shading},
                                                            {"3_handwriting.png", &hand},
                                                            {"4_all.png", &all}};
    for (const auto& [name, image] : files) {
        if (!cv::imwrite((out / name).string(), *image)) return 1;
        std::printf("%s\n", (out / name).c_str());
    }
    return 0;
}
