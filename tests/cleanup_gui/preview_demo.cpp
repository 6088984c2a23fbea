// Screenshots of the three previews on the synthetic scan, for a look by eye:
//   TOVI_STANDIN_ENV=standins/run/env.sh xvfb-run -a build/bin/cleanup_preview_demo <folder>
// The handwriting preview takes its blocks from the vision stand-in when the
// stand-ins run (printed paragraphs at high confidence, the pencil note low),
// else from the local search.

#include <QApplication>
#include <QSlider>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "app/cleanup_gui/handwriting_dialog.h"
#include "app/cleanup_gui/interactive_canvas.h"
#include "app/cleanup_gui/threshold_dialogs.h"
#include "cleanup/synthetic_page.h"
#include "support/standins.h"

using namespace tovi::cleanup;
using Json = nlohmann::json;

namespace {

Json block(cv::Rect r, double confidence) {
    return {{"boundingBox", {{"vertices", {{{"x", r.x}, {"y", r.y}}, {{"x", r.x + r.width}, {"y", r.y + r.height}}}}}},
            {"paragraphs", {{{"words", {{{"confidence", confidence}}}}}}}};
}

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void save(QDialog& dlg, const std::string& folder, const char* name) {
    dlg.show();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    const std::string path = folder + "/" + name;
    std::printf("%s: %s\n", path.c_str(), dlg.grab().save(QString::fromStdString(path)) ? "written" : "FAILED");
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const std::string folder = argc > 1 ? argv[1] : ".";
    tovi::test::SyntheticLayout layout;
    const cv::Mat page = tovi::test::synthetic_scan_page(1240, 1754, &layout);
    const auto pages = [&] { return PreviewPages({{page, 0}, {page, 1}}); };
    CleanupOwner owner;
    owner.rotation_angles.emplace();

    {
        ShadingRemovalDialog dlg(pages(), "음영 제거 설정", &owner);
        dlg.slider()->setValue(200);
        save(dlg, folder, "shading.png");
    }
    {
        RedRemovalDialog dlg(pages(), "빨강색 제거 설정", &owner);
        save(dlg, folder, "red.png");
        dlg.show_next_image();
        dlg.rotate_cw();
        save(dlg, folder, "red_page2_turned.png");
    }

    BlockDetector detector;
    if (const auto* s = tovi::test::Standins::running()) {
        Json blocks = Json::array();
        for (int para = 0; para < 3; ++para)
            blocks.push_back(block(cv::Rect(100, 190 + para * 400, 1060, 290), 0.96 - para * 0.01));
        blocks.push_back(block(layout.handwriting, 0.32));
        s->control("POST", "/vision/reply",
                   {{"reply", {{"responses", {{{"fullTextAnnotation", {{"pages", {{{"blocks", blocks}}}}}}}}}}}});
        const Json key = {{"type", "service_account"},
                          {"client_email", s->var("TOVI_VISION_CLIENT_EMAIL")},
                          {"private_key", read_all(s->var("TOVI_VISION_KEY"))},
                          {"token_uri", s->var("TOVI_VISION_TOKEN_URL")}};
        VisionSettings settings = vision_settings(key.dump(), s->var("TOVI_VISION_URL"));
        settings.ca_bundle = s->var("TOVI_STANDIN_CA");
        detector = vision_detector(settings);
    }
    HandwritingRemovalDialog dlg(pages(), "손글씨 제거 설정", &owner, detector);
    save(dlg, folder, "handwriting.png");
    return 0;
}
