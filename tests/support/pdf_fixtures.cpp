/*
 * Writes small PDF files with MuPDF and reads them back as plain structs. The two writers turn
 * their input into RawPage and share write_pages(); the two readers share each_page() and hand it
 * a visitor for the work on a page. Both shared functions make a MuPDF context of their own,
 * return the text of a MuPDF error, and leave it to the public functions to throw
 * std::runtime_error when that text is not empty.
 */
#include "tests/support/pdf_fixtures.h"

#include <cstdio>
#include <functional>
#include <opencv2/imgcodecs.hpp>
#include <sstream>
#include <stdexcept>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace tovi::test {
namespace {

// A page as write_pages() takes it: the box may start away from the origin, and the content is PDF
// operators that go in unchanged.
struct RawPage {
    fz_rect box;
    int rotate = 0;
    std::string content;
};

// Writes `pages` as they are; `user_password` non-empty encrypts (AES-256).
// The failure's text, "" on success.
std::string write_pages(const std::string& path, const std::vector<RawPage>& pages, const std::string& user_password) {
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    pdf_document* doc = nullptr;
    std::string failure;
    // fz_try is built on setjmp. Without fz_var the value of doc could be lost when an error jumps
    // out of the block, and the document would not be dropped.
    fz_var(doc);
    fz_try(ctx) {
        doc = pdf_create_document(ctx);
        for (const RawPage& p : pages) {
            fz_buffer* contents = fz_new_buffer_from_copied_data(
                ctx, reinterpret_cast<const unsigned char*>(p.content.data()), p.content.size());
            pdf_obj* res = pdf_new_dict(ctx, doc, 1);
            pdf_obj* page = pdf_add_page(ctx, doc, p.box, p.rotate, res, contents);
            // -1 inserts at the end, so the pages keep the order of the vector. The document holds
            // its own references afterwards, which is why the local ones are dropped.
            pdf_insert_page(ctx, doc, -1, page);
            pdf_drop_obj(ctx, page);
            pdf_drop_obj(ctx, res);
            fz_drop_buffer(ctx, contents);
        }
        pdf_write_options opts = pdf_default_write_options;
        if (!user_password.empty()) {
            opts.do_encrypt = PDF_ENCRYPT_AES_256;
            fz_strlcpy(opts.upwd_utf8, user_password.c_str(), sizeof opts.upwd_utf8);
            // The owner password differs from the user password: "abc" gives "abc-owner".
            // fz_strlcpy cuts both to the size of their fields.
            fz_strlcpy(opts.opwd_utf8, (user_password + "-owner").c_str(), sizeof opts.opwd_utf8);
        }
        pdf_save_document(ctx, doc, path.c_str(), &opts);
    }
    fz_always(ctx) { pdf_drop_document(ctx, doc); }
    fz_catch(ctx) {
        failure = fz_caught_message(ctx);
        // The callers read an empty string as success, so an error without a message still needs
        // some text.
        if (failure.empty()) failure = "unwritable";
    }
    fz_drop_context(ctx);
    return failure;
}

using PageVisit = std::function<void(fz_context*, pdf_document*, int index, pdf_obj* page, fz_rect media_box)>;

// Opens the PDF at `path` and visits its pages in order. The failure's
// text, "" on success.
std::string each_page(const std::string& path, const PageVisit& visit) {
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    pdf_document* doc = nullptr;
    std::string failure;
    fz_var(doc);
    fz_try(ctx) {
        doc = pdf_open_document(ctx, path.c_str());
        const int n = pdf_count_pages(ctx, doc);
        for (int i = 0; i < n; ++i) {
            pdf_obj* page = pdf_lookup_page_obj(ctx, doc, i);
            // MediaBox may stand on a parent node of the page tree, hence the inheritable lookup.
            // The page object is borrowed, so a visitor must not drop it.
            visit(ctx, doc, i, page, pdf_to_rect(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(MediaBox))));
        }
    }
    fz_always(ctx) { pdf_drop_document(ctx, doc); }
    fz_catch(ctx) {
        failure = fz_caught_message(ctx);
        if (failure.empty()) failure = "unreadable";
    }
    fz_drop_context(ctx);
    return failure;
}

}  // namespace

void write_pdf(const std::string& path, const std::vector<PageBox>& pages) {
    std::vector<RawPage> raw;
    for (const PageBox& p : pages) {
        char content[160];
        // Fills the whole box. The operator "re" takes width and height, while the rectangle below
        // takes the far corner: x0 = 10, y0 = 20, w = 100, h = 50 gives "10 20 100 50 re" and a
        // corner at 110, 70.
        std::snprintf(content, sizeof content, "0.2 g %g %g %g %g re f\n", p.x0, p.y0, p.w, p.h);
        raw.push_back({fz_make_rect(static_cast<float>(p.x0), static_cast<float>(p.y0), static_cast<float>(p.x0 + p.w),
                                    static_cast<float>(p.y0 + p.h)),
                       p.rotate, content});
    }
    if (!write_pages(path, raw, "").empty()) throw std::runtime_error("cannot write test PDF " + path);
}

void write_test_pdf(const std::string& path, const std::vector<PdfPageInput>& pages, const std::string& user_password) {
    std::vector<RawPage> raw;
    for (const PdfPageInput& p : pages)
        raw.push_back({fz_make_rect(0, 0, static_cast<float>(p.width), static_cast<float>(p.height)), 0, p.content});
    const std::string failure = write_pages(path, raw, user_password);
    if (!failure.empty()) throw std::runtime_error("test PDF: " + failure);
}

std::vector<PageSeen> read_pdf(const std::string& path) {
    std::vector<PageSeen> seen;
    const std::string failure =
        each_page(path, [&](fz_context* ctx, pdf_document* doc, int i, pdf_obj* obj, fz_rect media) {
            PageSeen s;
            s.w = media.x1 - media.x0;
            s.h = media.y1 - media.y0;
            s.rotate = pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, obj, PDF_NAME(Rotate)));
            // The rotation is noted above and then set to 0 before the page is loaded, so the
            // painted area is measured on the unrotated page. This changes only the opened
            // document; each_page() does not save it.
            pdf_dict_put_int(ctx, obj, PDF_NAME(Rotate), 0);
            fz_page* page = fz_load_page(ctx, &doc->super, i);
            fz_rect bbox = fz_empty_rect;
            // This device draws nothing and only gathers the bounds of what the page paints. They
            // are in MuPDF's page space, with y running down from the top.
            fz_device* dev = fz_new_bbox_device(ctx, &bbox);
            fz_run_page(ctx, page, dev, fz_identity, nullptr);
            fz_close_device(ctx, dev);
            fz_drop_device(ctx, dev);
            fz_drop_page(ctx, page);
            s.x0 = bbox.x0;
            s.y0 = bbox.y0;
            s.x1 = bbox.x1;
            s.y1 = bbox.y1;
            seen.push_back(s);
        });
    if (!failure.empty()) throw std::runtime_error("cannot read PDF " + path);
    return seen;
}

std::vector<PdfPageInfo> read_test_pdf(const std::string& path) {
    std::vector<PdfPageInfo> out;
    const std::string failure = each_page(path, [&](fz_context* ctx, pdf_document*, int, pdf_obj* page, fz_rect box) {
        PdfPageInfo info;
        info.media_width = box.x1 - box.x0;
        info.media_height = box.y1 - box.y0;
        pdf_obj* xobjects = pdf_dict_getp(ctx, page, "Resources/XObject");
        // A page without this dictionary gives a length of 0, so the loop is skipped and images
        // keeps its initial value.
        const int count = pdf_dict_len(ctx, xobjects);
        for (int k = 0; k < count; ++k) {
            pdf_obj* x = pdf_dict_get_val(ctx, xobjects, k);
            if (!pdf_name_eq(ctx, pdf_dict_get(ctx, x, PDF_NAME(Subtype)), PDF_NAME(Image))) continue;
            // images counts all pictures of the page, but the size, filter and bytes are those of
            // the last one.
            ++info.images;
            info.image_width = pdf_dict_get_int(ctx, x, PDF_NAME(Width));
            info.image_height = pdf_dict_get_int(ctx, x, PDF_NAME(Height));
            info.image_filter = pdf_to_name(ctx, pdf_dict_get(ctx, x, PDF_NAME(Filter)));
            // Loads the stream as stored, still in the encoding that Filter names, so
            // decoded_image() can pass JPEG bytes on to OpenCV. The page content below is loaded
            // with its filters undone, because it is read as text.
            fz_buffer* raw = pdf_load_raw_stream(ctx, x);
            info.image_bytes.assign(raw->data, raw->data + raw->len);
            fz_drop_buffer(ctx, raw);
        }
        fz_buffer* content = pdf_load_stream(ctx, pdf_dict_get(ctx, page, PDF_NAME(Contents)));
        std::string text(reinterpret_cast<const char*>(content->data), content->len);
        fz_drop_buffer(ctx, content);
        std::istringstream in(text);
        std::vector<std::string> words;
        for (std::string w; in >> w;) words.push_back(w);
        // The operator "cm" follows its six operands, so k starts at 6. "200 0 0 100 30 40 cm"
        // gives width 200, height 100, x 30 and y 40. A later "cm" overwrites the values of an
        // earlier one.
        for (size_t k = 6; k < words.size(); ++k) {
            if (words[k] != "cm") continue;
            info.cm_width = std::stod(words[k - 6]);
            info.cm_height = std::stod(words[k - 3]);
            info.cm_x = std::stod(words[k - 2]);
            info.cm_y = std::stod(words[k - 1]);
        }
        out.push_back(info);
    });
    if (!failure.empty()) throw std::runtime_error("reading " + path + ": " + failure);
    return out;
}

cv::Mat decoded_image(const PdfPageInfo& page) {
    // A page without a picture gives an empty matrix, and so does imdecode() for bytes it cannot
    // read. IMREAD_COLOR gives three channels in BGR order, for grey pictures too.
    if (page.image_bytes.empty()) return {};
    return cv::imdecode(page.image_bytes, cv::IMREAD_COLOR);
}

}  // namespace tovi::test
