// Feeds arbitrary bytes to the result reader and the two conversions,
// bypassing the download. The first two bytes choose the job options, the
// rest is the result file. Every failure must be a thrown error; crashes,
// hangs and sanitizer reports are faults.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string_view>

#include "engine/builder/hwpwork.h"
#include "engine/result/ocr_json.h"
#include "engine/services/engine_settings.h"
#include "engine/services/files.h"

namespace {

tovi::hwpwork& worker() {
    static std::unique_ptr<tovi::hwpwork> w = [] {
        // No server: runaway reports go nowhere, nothing is downloaded.
        tovi::settings::Constants c;
        c.MATHPI = "images.ocr.example";
        return std::make_unique<tovi::hwpwork>(
            nullptr, tovi::HwpJobOptions{.pdfid = "fuzz", .용지크기 = "a4", .용지방향 = "세로", .sp = 3},
            tovi::Clients::from_settings(c, "", tovi::data_folder()));
    }();
    return *w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t flags = data[0];
    const uint8_t range = data[1];
    const std::string_view body(reinterpret_cast<const char*>(data) + 2, size - 2);
    tovi::hwpwork& w = worker();
    w.글통 = flags & 1;
    w.손글 = flags & 2;
    w.oen = (flags & 4) != 0;
    w.작페 = flags & 8;
    const int 미주 = (flags >> 4) & 1;
    const std::string 단 = std::to_string((flags >> 5) & 7);
    const int 시작 = (range >> 6) & 3;
    const int 끝 = 시작 + (range & 7);
    try {
        const tovi::Json doc = tovi::result::parse_result_json(body);
        if (range & 8)
            w.json이미지변환_문서(doc, 단);
        else
            w.json변환_문서(doc, 시작, 끝, 미주, 단, 10);
    } catch (const std::exception&) {
        // A clear failure of the whole conversion is a correct answer.
    }
    return 0;
}
