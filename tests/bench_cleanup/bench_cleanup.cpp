// Each page operation on its own, on a synthetic 300-dpi A4 scan, side by
// side with the same operation in Python and OpenCV (scripts/bench_cleanup.py)
// in one run: interleaved rounds (one call of ours, one of Python's, turn
// about), medians per operation. Gate: every operation at most 0.7 of the
// Python time, and every output identical to Python's. Also per page: the
// 300-dpi render of a PDF page, and the JPEG encoding with the PDF write.
//
//   scripts/bench.sh            (Release build, every benchmark)
//   build-release/bin/bench_cleanup [rounds]
//
// Exits 1 when an output differs from Python's or a ratio misses the gate
// (ratios are held in optimised builds only).

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <opencv2/imgcodecs.hpp>
#include <set>
#include <string>
#include <vector>

#include "app/cleanup/page_ops.h"
#include "app/cleanup/page_sources.h"
#include "app/cleanup/pdf_stream.h"
#include "tests/bench_support/gate.h"
#include "tests/support/synthetic_page.h"

using namespace tovi::cleanup;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kGate = 0.7;

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

double median_ms(const std::function<void()>& work, int runs) {
    work();  // warm-up
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        work();
        ms.push_back(ms_since(t0));
    }
    return median(ms);
}

bool identical(const cv::Mat& ours, const std::string& theirs_path) {
    const cv::Mat theirs = cv::imread(theirs_path, cv::IMREAD_COLOR);
    return !theirs.empty() && theirs.size() == ours.size() && cv::norm(ours, theirs, cv::NORM_INF) == 0;
}

// The Python side: one operation a request, answered with its time.
class PythonSide {
public:
    PythonSide(const std::string& page, const std::string& blocks, const std::string& out) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start("/usr/bin/python3", {TOVI_SOURCE_DIR "/scripts/bench_cleanup.py", QString::fromStdString(page),
                                            QString::fromStdString(blocks), QString::fromStdString(out)});
        process_.waitForStarted();
    }
    ~PythonSide() {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10000)) process_.kill();
    }
    // Milliseconds of one call of `name`, or -1 when Python failed.
    double ask(const std::string& name) {
        const std::string answer = request(name);
        double ms = -1;
        return std::sscanf(answer.c_str(), (name + " %lf").c_str(), &ms) == 1 ? ms : -1;
    }
    bool save() { return request("save") == "saved"; }

private:
    std::string request(const std::string& line) {
        process_.write((line + "\n").c_str());
        process_.waitForBytesWritten(-1);
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(120000)) return {};
        return process_.readLine().trimmed().toStdString();
    }
    QProcess process_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    namespace fs = std::filesystem;
    const int rounds = std::max(9, argc > 1 ? std::atoi(argv[1]) : 11);
    const fs::path work = fs::temp_directory_path() / ("tovi_bench_cleanup_" + std::to_string(::getpid()));
    fs::create_directories(work);
    const cv::Mat page = tovi::test::synthetic_scan_page(2480, 3508);
    const std::string input = (work / "page.png").string();
    cv::imwrite(input, page);

    // The blocks of a handwriting removal: every printed line and the note,
    // the note and every other line chosen.
    std::vector<TextBlock> blocks;
    std::set<int> chosen;
    for (int para = 0; para < 3; ++para)
        for (int line = 0; line < 6; ++line) {
            const int id = static_cast<int>(blocks.size());
            blocks.push_back({id, 200, 450 + para * 800 + line * 100 - 60, 2100, 80, 0.9});
            if (id % 2) chosen.insert(id);
        }
    blocks.push_back({static_cast<int>(blocks.size()), 300, 2950, 1500, 300, 0.2});
    chosen.insert(blocks.back().id);
    const std::string blocks_file = (work / "blocks.json").string();
    {
        std::ofstream f(blocks_file);
        f << "{\"blocks\": [";
        for (size_t k = 0; k < blocks.size(); ++k)
            f << (k ? ", " : "") << "{\"id\": " << blocks[k].id << ", \"x\": " << blocks[k].x
              << ", \"y\": " << blocks[k].y << ", \"w\": " << blocks[k].w << ", \"h\": " << blocks[k].h << "}";
        f << "], \"removal_ids\": [";
        bool first = true;
        for (int id : chosen) f << (first ? "" : ", ") << id, first = false;
        f << "]}\n";
    }

    struct Operation {
        const char* name;
        std::function<cv::Mat()> run;
        std::vector<double> ours, python;
        cv::Mat result;
    };
    std::vector<Operation> ops = {
        {"shading", [&] { return process_remove_background_shading(page, 210); }},
        {"red", [&] { return process_remove_red_ink(page, 90); }},
        {"handwriting", [&] { return _apply_handwriting_removal(page, blocks, chosen); }},
        {"rotate90", [&] { return rotate_page_image(page, 90); }},
        {"rotate180", [&] { return rotate_page_image(page, 180); }},
        {"rotate270", [&] { return rotate_page_image(page, 270); }},
    };

    bool python_ok = true;
    {
        PythonSide python(input, blocks_file, work.string());
        for (auto& op : ops) {  // warm-up of both sides
            op.result = op.run();
            python_ok = python.ask(op.name) >= 0 && python_ok;
        }
        for (int r = 0; r < rounds && python_ok; ++r) {
            for (auto& op : ops) {
                auto ours = [&] {
                    const auto t0 = Clock::now();
                    op.result = op.run();
                    op.ours.push_back(ms_since(t0));
                };
                if (r % 2) ours();
                const double ms = python.ask(op.name);
                python_ok = ms >= 0 && python_ok;
                op.python.push_back(ms);
                if (r % 2 == 0) ours();
            }
        }
        python_ok = python_ok && python.save();
    }

    tovi::bench::Gates gates;
    if (!python_ok) gates.fail("the Python side failed (needs /usr/bin/python3 with cv2 and numpy)");
    std::printf("page: synthetic 300-dpi A4 scan, %dx%d px; %d interleaved rounds, medians\n", page.cols, page.rows,
                rounds);
    std::printf("%-12s %10s %12s %7s  %s\n", "operation", "C++ ms", "Python ms", "ratio", "identical");
    for (const auto& op : ops) {
        const double ours = median(op.ours);
        const double theirs = median(op.python);
        const bool same = identical(op.result, (work / ("python_" + std::string(op.name) + ".png")).string());
        std::printf("%-12s %10.2f %12.2f %7.2f  %s\n", op.name, ours, theirs, theirs > 0 ? ours / theirs : -1,
                    same ? "yes" : "NO");
        if (!same) gates.fail(std::string(op.name) + ": the output differs from Python's");
    }
    for (const auto& op : ops)
        gates.ratio_at_most(std::string(op.name) + ", C++ / Python", median(op.ours), median(op.python), kGate);

    // Per page: render, and JPEG + PDF write.
    auto write_pdf = [](const std::string& path, const EncodedPage& one) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        JpegPdfStream pdf(fd);
        pdf.add_page(one);
        pdf.finish();
        ::close(fd);
    };
    const std::string pdf_in = (work / "a4.pdf").string();
    const EncodedPage source = encode_page(page);
    write_pdf(pdf_in, source);
    cv::Mat rendered;
    const double render =
        median_ms([&] { render_pdf_pages(pdf_in, {}, [&](cv::Mat m) { rendered = std::move(m); }); }, 5);
    EncodedPage encoded;
    const double jpeg = median_ms([&] { encoded = encode_page(page); }, 5);
    const std::string pdf_out = (work / "out.pdf").string();
    const double write = median_ms([&] { write_pdf(pdf_out, encoded); }, 5);
    std::printf("per page: 300-dpi render %.1f ms (%dx%d), JPEG q90 %.1f ms (%zu bytes), PDF write %.1f ms\n", render,
                rendered.cols, rendered.rows, jpeg, encoded.jpeg.size(), write);
    fs::remove_all(work);
    return gates.exit_code();
}
