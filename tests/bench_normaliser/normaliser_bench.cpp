// The A4 normaliser on a 100-page PDF of mixed sizes and rotations, each page
// holding 60 lines of text and a grid of paths.
//
//   normaliser_bench make OUT.pdf      writes the input
//   normaliser_bench time IN.pdf [N]   normalises it N times (default 5) and
//                                      prints the median in milliseconds
//
// scripts/bench.sh runs both and times mutool doing the same redraw.

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/workers/a4_normaliser.h"

namespace {

// Sheet dimensions in points as stored in the page box; rotate is the page's separate rotation
// entry, in degrees.
struct Size {
    float w, h;
    int rotate;
};

const Size kSizes[] = {{595, 842, 0}, {709, 1001, 0}, {842, 1191, 0},  {842, 595, 0},
                       {420, 595, 0}, {595, 842, 90}, {1000, 1000, 0}, {728, 1032, 180}};

int make(const char* path) {
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    int rc = 0;
    pdf_document* doc = nullptr;
    // Keeps doc valid across the longjmp of a MuPDF error, so that the clean-up sees the value
    // assigned inside fz_try.
    fz_var(doc);
    fz_try(ctx) {
        doc = pdf_create_document(ctx);
        fz_font* helvetica = fz_new_base14_font(ctx, "Helvetica");
        pdf_obj* font = pdf_add_simple_font(ctx, doc, helvetica, PDF_SIMPLE_ENCODING_LATIN);
        fz_drop_font(ctx, helvetica);
        for (int p = 0; p < 100; ++p) {
            // Cycles through the eight sheets, so neighbouring pages differ in size or rotation;
            // page index 8 starts again with upright A4.
            const Size s = kSizes[p % 8];
            fz_buffer* content = fz_new_buffer(ctx, 8192);
            fz_append_string(ctx, content, "0.5 w 0.6 G\n");
            // The rules follow the sheet: 420 units of width give 10 of them, 1000 give 25.
            for (float x = 20; x < s.w; x += 40) fz_append_printf(ctx, content, "%g 20 m %g %g l S\n", x, x, s.h - 20);
            fz_append_string(ctx, content, "BT /F1 10 Tf 0 g\n");
            // The 60 baselines are spread over the height less 60 units, so every sheet carries
            // the same amount of text however tall it is; only the spacing changes.
            for (int line = 0; line < 60; ++line)
                fz_append_printf(ctx, content,
                                 "1 0 0 1 30 %g Tm (%d. Problem %d: find x when x^2 - %dx + 1 = 0, page %d) Tj\n",
                                 s.h - 30 - line * (s.h - 60) / 60, line + 1, p * 60 + line, line, p + 1);
            fz_append_string(ctx, content, "ET\n");
            pdf_obj* res = pdf_new_dict(ctx, doc, 1);
            pdf_obj* fonts = pdf_dict_put_dict(ctx, res, PDF_NAME(Font), 1);
            pdf_dict_puts(ctx, fonts, "F1", font);
            pdf_obj* page = pdf_add_page(ctx, doc, fz_make_rect(0, 0, s.w, s.h), s.rotate, res, content);
            pdf_insert_page(ctx, doc, -1, page);
            // The inserted page stays alive through the document, so the loop gives up its own
            // references here.
            pdf_drop_obj(ctx, page);
            pdf_drop_obj(ctx, res);
            fz_drop_buffer(ctx, content);
        }
        pdf_drop_obj(ctx, font);
        pdf_write_options opts = pdf_default_write_options;
        pdf_save_document(ctx, doc, path, &opts);
    }
    // Placed before fz_catch, as MuPDF requires, and reached with or without an error.
    fz_always(ctx) { pdf_drop_document(ctx, doc); }
    fz_catch(ctx) {
        std::fprintf(stderr, "cannot write %s: %s\n", path, fz_caught_message(ctx));
        rc = 1;
    }
    // Must follow the last use of the context, which is the error message above.
    fz_drop_context(ctx);
    return rc;
}

int time(const char* path, int runs) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const std::string out = tovi::a4::scale_pdf_to_a4_if_needed(path);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        // An unchanged path means the input was left as it was. That run would time only the
        // inspection, so no median is printed.
        if (out == path) {
            std::fprintf(stderr, "the input was not redrawn\n");
            return 1;
        }
        // Safe for the input, since out is known to differ from path at this point; it keeps
        // results from piling up between runs.
        std::filesystem::remove(out);
    }
    std::sort(ms.begin(), ms.end());
    // The middle of the sorted times: the third of the default five, or the upper middle one for
    // an even count. At least one run is needed.
    std::printf("%.1f\n", ms[ms.size() / 2]);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "make" && argc == 3) return make(argv[2]);
    // The run count is optional; with three arguments it falls back to 5.
    if (mode == "time" && (argc == 3 || argc == 4)) return time(argv[2], argc == 4 ? std::stoi(argv[3]) : 5);
    std::fprintf(stderr, "usage: normaliser_bench make OUT.pdf | time IN.pdf [runs]\n");
    return 2;
}
