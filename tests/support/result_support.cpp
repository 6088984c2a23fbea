/*
 * Builds by hand the inputs a conversion needs and flattens its output for comparing. Results of
 * line() go into page(), and pages into document(); make_worker() copies the short options into
 * job options and gives the worker empty pre-pass tables, which a test may then replace.
 */
#include "tests/support/result_support.h"

#include <fstream>
#include <sstream>

namespace tovi::test {

std::unique_ptr<hwpwork> make_worker(const WorkerOptions& o, const Clients& clients) {
    HwpJobOptions job;
    job.pdfid = o.pdfid;
    job.단 = "2";
    job.용지크기 = o.용지크기;
    job.용지방향 = o.용지방향;
    job.글통 = o.글통;
    job.손글 = o.손글;
    job.작페 = o.작페;
    job.oen = o.oen;
    job.sp = o.sp;
    auto w = std::make_unique<hwpwork>(nullptr, job, clients);
    w->_np_replacements = np_tables(Json::object());
    return w;
}

Json np_tables(const Json& normal_mode) {
    // The table sits two levels down, under the same key twice; lite_mode stays an empty object.
    return Json{{"lite_mode", Json::object()}, {"normal_mode", {{"normal_mode", normal_mode}}}};
}

Clients with_picture_prefix(Clients base, const std::string& prefix) {
    WebHostSettings web = base.web->settings();
    web.picture_prefix = prefix;
    // The new host goes into the by-value copy, so the caller's own clients keep their prefix.
    base.web = std::make_shared<WebHost>(web);
    return base;
}

Text md(const std::string& utf8) {
    Text t = u32(utf8);
    t = replace(t, U"⇥", U"\t");
    return replace(t, U"↵", U"\n");
}

Json line(const Json& text, const Json& font_size, const Json& column, const Json& x, const Json& y, const Json& w,
          const Json& h, const Json& handwritten) {
    return Json{{"text", text},
                {"font_size", font_size},
                {"column", column},
                {"is_handwritten", handwritten},
                {"region", {{"top_left_x", x}, {"top_left_y", y}, {"width", w}, {"height", h}}}};
}

Json page(const Json& number, const Json& width, std::vector<Json> lines) {
    // "lines" starts as an array so that a page without lines holds [] and not null.
    Json p{{"page", number}, {"page_width", width}, {"page_height", 2339}, {"lines", Json::array()}};
    for (auto& l : lines) p["lines"].push_back(std::move(l));
    return p;
}

Json document(std::vector<Json> pages) {
    Json d{{"pages", Json::array()}};
    for (auto& p : pages) d["pages"].push_back(std::move(p));
    return d;
}

std::vector<Text> texts(const result::GroupList& groups) {
    std::vector<Text> out;
    for (const auto& [key, list] : groups) {
        for (const auto& g : list) out.push_back(g.text);
    }
    return out;
}

}  // namespace tovi::test
