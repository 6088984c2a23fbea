// The A4 normaliser. Gates, in one run:
// - on a 100-page PDF of mixed sizes and rotations, each page holding 60 lines
//   of text and a grid of paths, ours no slower than mutool doing the same
//   redraw (scripts/a4_redraw.js; the median of nine runs each, from opening
//   the input to the saved output, mutool's own start-up shown apart);
// - linear in the pages: 10,000 pages within 15 times 1,000 pages, both for a
//   PDF that is redrawn and for an all-A4 one that is only looked at.
//
//   bench_normaliser                        the gates
//   bench_normaliser make OUT.pdf           writes the 100-page input
//   bench_normaliser time IN.pdf [N]        normalises it N times (default 5),
//                                           prints the median in milliseconds
//   bench_normaliser pages N a4|oversize    the median of three runs on N pages

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/workers/a4_normaliser.h"
#include "tests/bench_support/gate.h"
#include "tests/bench_support/many_pages.h"

namespace {

// A page's width and height in PDF points, before the clockwise rotation in degrees is applied.
struct Size {
    float w, h;
    int rotate;
};

// The sheets are dealt out by page index modulo 8, so over 100 pages the first four entries come
// 13 times each and the last four 12 times. Two entries share the A4 size and differ only in
// rotation.
const Size kSizes[] = {{595, 842, 0}, {709, 1001, 0}, {842, 1191, 0},  {842, 595, 0},
                       {420, 595, 0}, {595, 842, 90}, {1000, 1000, 0}, {728, 1032, 180}};

// Writes the input through MuPDF and returns an exit code, 0 or 1. MuPDF errors inside fz_try jump
// to fz_catch, so no exception leaves this function.
int make(const char* path) {
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    int rc = 0;
    pdf_document* doc = nullptr;
    // fz_try is built on setjmp, and doc is assigned inside it. Without fz_var its value after an
    // error jump would be indeterminate, and the drop in fz_always could get a bad pointer.
    fz_var(doc);
    fz_try(ctx) {
        doc = pdf_create_document(ctx);
        fz_font* helvetica = fz_new_base14_font(ctx, "Helvetica");
        pdf_obj* font = pdf_add_simple_font(ctx, doc, helvetica, PDF_SIMPLE_ENCODING_LATIN);
        fz_drop_font(ctx, helvetica);
        for (int p = 0; p < 100; ++p) {
            const Size s = kSizes[p % 8];
            fz_buffer* content = fz_new_buffer(ctx, 8192);
            fz_append_string(ctx, content, "0.5 w 0.6 G\n");
            // Vertical rules 40 units apart, from 20 units above the bottom edge to 20 below the
            // top. The number grows with the width: a 595-wide page gets 15 of them, at x = 20 to
            // 580.
            for (float x = 20; x < s.w; x += 40) fz_append_printf(ctx, content, "%g 20 m %g %g l S\n", x, x, s.h - 20);
            fz_append_string(ctx, content, "BT /F1 10 Tf 0 g\n");
            // Tm sets an absolute position, so no line depends on the one before. On an 842-high
            // page the step is 782 / 60, about 13, and the baselines run from 812 down to about
            // 43. Problem numbers run on over the pages: the second page starts at 60.
            for (int line = 0; line < 60; ++line)
                fz_append_printf(ctx, content,
                                 "1 0 0 1 30 %g Tm (%d. Problem %d: find x when x^2 - %dx + 1 = 0, page %d) Tj\n",
                                 s.h - 30 - line * (s.h - 60) / 60, line + 1, p * 60 + line, line, p + 1);
            fz_append_string(ctx, content, "ET\n");
            pdf_obj* res = pdf_new_dict(ctx, doc, 1);
            pdf_obj* fonts = pdf_dict_put_dict(ctx, res, PDF_NAME(Font), 1);
            // All pages refer to the one font object made before the loop. The key must stay F1,
            // the name the content stream selects with Tf.
            pdf_dict_puts(ctx, fonts, "F1", font);
            pdf_obj* page = pdf_add_page(ctx, doc, fz_make_rect(0, 0, s.w, s.h), s.rotate, res, content);
            // -1 appends, which keeps the pages in loop order.
            pdf_insert_page(ctx, doc, -1, page);
            // The document holds its own references by now, so these local ones are released on
            // each turn.
            pdf_drop_obj(ctx, page);
            pdf_drop_obj(ctx, res);
            fz_drop_buffer(ctx, content);
        }
        pdf_drop_obj(ctx, font);
        pdf_write_options opts = pdf_default_write_options;
        pdf_save_document(ctx, doc, path, &opts);
    }
    // Runs on success and on error alike. If creating the document failed, doc is still null,
    // which the drop accepts.
    fz_always(ctx) { pdf_drop_document(ctx, doc); }
    fz_catch(ctx) {
        std::fprintf(stderr, "cannot write %s: %s\n", path, fz_caught_message(ctx));
        rc = 1;
    }
    // The context goes last, because the drops above and the caught message need it.
    fz_drop_context(ctx);
    return rc;
}

namespace fs = std::filesystem;

// Takes its own copy, so the caller's order survives the sort. There must be at least one value;
// an even count gives the upper of the two middle ones, an odd one such as 9 gives the fifth.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The median milliseconds of `runs` normalisations of `path`; -1 when the
// result was not what `redrawn` expects.
double normalise_ms(const std::string& path, int runs, bool redrawn) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const std::string out = tovi::a4::scale_pdf_to_a4_if_needed(path);
        // The time is taken before the check and the clean-up below, which therefore don't count.
        ms.push_back(ms_since(start));
        // The normaliser hands back the input path itself when it leaves a file alone, so a
        // differing path means a redraw. Either mismatch with the expectation ends the
        // measurement, since the time would belong to the wrong kind of work.
        if ((out != path) != redrawn) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), redrawn ? "not redrawn" : "redrawn unasked");
            return -1;
        }
        // Only a redrawn result is a separate file. Without this condition an untouched run would
        // delete the input that the next run needs.
        if (redrawn) fs::remove(out);
    }
    return median(ms);
}

int time(const char* path, int runs) {
    // A redraw is expected, so an input the normaliser leaves alone ends with exit code 1 instead
    // of a figure.
    const double ms = normalise_ms(path, runs, true);
    if (ms < 0) return 1;
    std::printf("%.1f\n", ms);
    return 0;
}

// One line of output of `command`, "" when it printed none or failed.
std::string first_line(const std::string& command) {
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return "";
    char buf[256] = {0};
    const bool got = std::fgets(buf, sizeof buf, p) != nullptr;
    // The exit status is known only after pclose, so a command that printed a line and then failed
    // is still treated as having given nothing.
    const int rc = ::pclose(p);
    if (!got || rc != 0) return "";
    std::string line = buf;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
}

void against_mutool(const fs::path& work, tovi::bench::Gates& gates) {
    const std::string in = (work / "mixed.pdf").string();
    const std::string theirs = (work / "mutool.pdf").string();
    if (make(in.c_str()) != 0) return gates.fail("the 100-page input could not be written");
    const double ours = normalise_ms(in, 9, true);
    if (ours < 0) return gates.fail("the 100-page input was not redrawn");
    if (first_line("command -v mutool").empty()) return gates.fail("mutool is missing (scripts/bench-packages.txt)");
    // inner takes the milliseconds the script itself prints, whole the time around the entire
    // command with its shell and process start. Only inner is gated.
    std::vector<double> inner, whole;
    for (int i = 0; i < 9; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const std::string ms =
            first_line("mutool run '" TOVI_SOURCE_DIR "/scripts/a4_redraw.js' '" + in + "' '" + theirs + "' --time");
        whole.push_back(ms_since(start));
        // Checked before std::stod, which throws on an empty string.
        if (ms.empty()) return gates.fail("mutool's redraw failed");
        inner.push_back(std::stod(ms));
    }
    std::printf("normalise 100 mixed pages onto A4: ours %.1f ms, mutool %.1f ms (%.1f ms with its start-up)\n", ours,
                median(inner), median(whole));
    gates.at_most("ours against mutool on 100 mixed pages", ours, median(inner));
}

const std::vector<tovi::bench::SheetSize> kA4 = {{595, 842, 0}};
// Holds an A4 sheet among larger ones, so the redrawn documents are mixed as well.
const std::vector<tovi::bench::SheetSize> kOversize = {{842, 1191, 0}, {595, 842, 0}, {1191, 842, 90}};

// The oversize flag picks the sheets and is also the expected outcome, so an A4 document that gets
// redrawn yields -1. Writing the input is outside the timing, and the file is removed at once so
// that large inputs don't pile up.
double pages_ms(const fs::path& work, int pages, bool oversize, int runs) {
    const std::string path = (work / ((oversize ? "over" : "a4") + std::to_string(pages) + ".pdf")).string();
    tovi::bench::write_many_pages(path, pages, oversize ? kOversize : kA4);
    const double ms = normalise_ms(path, runs, oversize);
    fs::remove(path);
    return ms;
}

void linear(const fs::path& work, tovi::bench::Gates& gates) {
    for (const bool oversize : {true, false}) {
        const char* what = oversize ? "redrawn" : "looked at (all A4)";
        const double small = pages_ms(work, 1000, oversize, 3);
        const double large = pages_ms(work, 10000, oversize, 3);
        if (small < 0 || large < 0) return gates.fail(std::string("a many-page PDF was not ") + what);
        std::printf("normaliser, %s: 1,000 pages %.1f ms, 10,000 pages %.1f ms\n", what, small, large);
        // Ten times the pages may take 15 times as long: if 1,000 pages need 200 ms, 10,000 may
        // need up to 3,000. The slack absorbs noise, while quadratic growth, near 100 times, would
        // fail.
        gates.ratio_at_most(std::string("10,000 pages against 1,000, ") + what, large, small, 15);
    }
}

int gates() {
    // The process id keeps runs side by side out of each other's files.
    const fs::path work = fs::temp_directory_path() / ("tovi_bench_normaliser_" + std::to_string(::getpid()));
    fs::create_directories(work);
    tovi::bench::Gates gates;
    // A failure is noted in gates and only ends that one group, so the linearity check still runs
    // and the folder is still removed.
    against_mutool(work, gates);
    linear(work, gates);
    fs::remove_all(work);
    return gates.exit_code();
}

int pages(int n, const std::string& kind) {
    const fs::path work = fs::temp_directory_path() / ("tovi_bench_normaliser_" + std::to_string(::getpid()));
    fs::create_directories(work);
    const double ms = pages_ms(work, n, kind == "oversize", 3);
    fs::remove_all(work);
    if (ms < 0) return 1;
    std::printf("%d pages, %s: %.1f ms\n", n, kind.c_str(), ms);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    // Arguments beginning with "--" are accepted but not read; they select the gates just as no
    // argument does.
    if (argc == 1 || mode.rfind("--", 0) == 0) return gates();
    if (mode == "make" && argc == 3) return make(argv[2]);
    if (mode == "time" && (argc == 3 || argc == 4)) return time(argv[2], argc == 4 ? std::stoi(argv[3]) : 5);
    // The kind is checked here because pages() would treat anything other than "oversize" as A4.
    if (mode == "pages" && argc == 4 && (std::string(argv[3]) == "a4" || std::string(argv[3]) == "oversize"))
        return pages(std::stoi(argv[2]), argv[3]);
    std::fprintf(stderr, "usage: bench_normaliser [make OUT.pdf | time IN.pdf [runs] | pages N a4|oversize]\n");
    return 2;
}
