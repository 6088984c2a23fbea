// A whole synthetic result typed and saved: 100 two-column pages of 5
// problems each (inline and display equations, numbers, answer choices,
// endnotes), 50 tables and 100 pictures, into our automation layer's
// in-memory document, then saved; and the same for 200 pages. Gate: the
// 200-page result within 2.2 times the 100-page one (typing grows with the
// document, not with its square).
//
//   cmake --build build-release -j4 --target bench_typeset
//   taskset -c 0 build-release/bin/bench_typeset
//
// Pictures come from a local file instead of the image host (the download
// is not measured; decoding, cutting and encoding are).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <opencv2/imgcodecs.hpp>

#include "engine/builder/hwpwork.h"
#include "engine/equation/rule_set.h"
#include "engine/services/clients.h"
#include "engine/services/core_state.h"
#include "engine/services/image_host.h"
#include "platform/hwp/memory/memory_hwp.h"
#include "tests/bench_support/benchmark_gate.h"

namespace {

using namespace tovi;
namespace fs = std::filesystem;

class LocalFile : public ImageHost {
public:
    explicit LocalFile(std::string file) : file_(std::move(file)) {}
    void download(const std::string&, const std::string& path) const override {
        fs::copy_file(file_, path, fs::copy_options::overwrite_existing);
    }

private:
    std::string file_;
};

const fs::path& scratch() {
    static const fs::path dir = [] {
        const fs::path d = fs::temp_directory_path() / "tovi_bench_typeset";
        fs::create_directories(d);
        // What the host answers for a crop address: the 200 x 120 region, as JPEG.
        cv::Mat region(120, 200, CV_8UC3, cv::Scalar(255, 255, 255));
        region(cv::Rect(20, 20, 60, 40)).setTo(cv::Scalar(0, 0, 0));
        cv::imwrite((d / "region.jpg").string(), region);
        return d;
    }();
    return dir;
}

// Per 100 pages: 50 tables and 100 pictures.
std::vector<Text> result_groups(int pages) {
    std::vector<Text> groups;
    int tables = 0, pictures = 0;
    for (int page = 1; page <= pages; ++page) {
        for (int k = 0; k < 5; ++k) {
            const int n = (page - 1) * 5 + k + 1;
            std::string g;
            if (k == 3) g += "\\q";  // the second column
            g += "\\미주" + std::to_string(n) + ". 함수 $f(x)=x^{2}-" + std::to_string(n) +
                 "x+3$ 에 대하여 $f(2)$ 의 값은? (단, $a>0$ 이다.)\\p";
            g += "\\[\\int_{0}^{1} f(x) dx=\\frac{1}{3}\\]";
            if (n % 10 == 0 && tables < pages / 2) {
                ++tables;
                g += "\\begin{tabular}<<1500>>{|c|c|c|}\\hline $x$ & 1 & 2 \\\\ \\hline $f(x)$ & $a$ & $b$ \\\\ "
                     "\\hline\\end{tabular}\\p";
            }
            if (n % 5 == 0 && pictures < pages) {
                ++pictures;
                g += "![](http:600~//img.example/job-" + std::to_string(page) +
                     ".jpg?height=120&width=200&top_left_y=40&top_left_x=30)";
            }
            g += "\\n\\::보기① $1$\t② $2$\\::보기\t③ $3$\t④ $4$\\::보기\t⑤ $5$\\n";
            groups.push_back(u32(g));
        }
    }
    return groups;
}

hwpwork& worker() {
    static hwpwork* w = [] {
        HwpJobOptions o;
        o.수수 = 1;
        o.미뒤 = true;
        o.rm = "[문서기준]";
        SpacingTable spacing;
        for (const char* k : {",1", ",2", "#1", "#2", "&1", "&2",  "(1",  "(2",  ")1",  ")2", "{1", "{2",    "}1",
                              "}2", "[1", "[2", "]1", "]2", "m(1", "m(2", "m)1", "m)2", "|1", "|2", "math1", "math2"}) {
            spacing[k] = "";
        }
        o.띄 = spacing;
        Clients clients = Clients::offline();  // the shipped rule set, no download
        clients.data_folder = TOVI_SOURCE_DIR "/data";
        clients.images = std::make_shared<LocalFile>((scratch() / "region.jpg").string());
        return new hwpwork(nullptr, o, clients);
    }();
    return *w;
}

void BM_Pages(benchmark::State& state) {
    core::set_lite_mode(false);
    const std::vector<Text> groups = result_groups(static_cast<int>(state.range(0)));
    hwpwork& w = worker();
    const std::string out = (scratch() / "result.hwp").string();
    for (auto _ : state) {
        hwp::MemoryHwp hwp;
        for (const Text& g : groups) w.main출력(hwp, g, "2", 10, 0, 1, 0, U"글", 0);
        benchmark::DoNotOptimize(hwp.SaveAs(out, "HWP", ""));
    }
    state.counters["groups"] = static_cast<double>(groups.size());
}
BENCHMARK(BM_Pages)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    return tovi::bench::run_gated(argc, argv, [](const tovi::bench::Figures& f, tovi::bench::Gates& g) {
        const auto hundred = f.ms("BM_Pages/100/min_time:2.000");
        const auto two_hundred = f.ms("BM_Pages/200/min_time:2.000");
        if (hundred && two_hundred) g.ratio_at_most("200 pages against 100", *two_hundred, *hundred, 2.2);
    });
}
