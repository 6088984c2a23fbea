/*
 * Builds small PDFs and reads them back through MuPDF's low-level PDF calls, so that tests can
 * choose page boxes freely and inspect image streams as stored. The writer and the reader each
 * create and drop their own context and document, so no state is shared between calls. MuPDF
 * signals errors by jumping out of fz_try; both copy the message, release everything and then
 * throw std::runtime_error. Decoding a picture works on bytes already copied out, after the
 * document has been closed.
 */
#include "tests/cleanup/pdf_fixtures.h"

#include <opencv2/imgcodecs.hpp>
#include <sstream>
#include <stdexcept>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace tovi::test {

void write_test_pdf(const std::string& path, const std::vector<PdfPageSpec>& pages, const std::string& user_password) {
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    pdf_document* doc = nullptr;
    std::string failure;
    // doc is assigned inside fz_try and read after a possible jump; without fz_var its value there
    // could be stale and the document would leak.
    fz_var(doc);
    fz_try(ctx) {
        doc = pdf_create_document(ctx);
        for (const auto& wanted : pages) {
            fz_buffer* contents = fz_new_buffer_from_copied_data(
                ctx, reinterpret_cast<const unsigned char*>(wanted.content.data()), wanted.content.size());
            pdf_obj* res = pdf_new_dict(ctx, doc, 1);
            pdf_obj* page = pdf_add_page(
                ctx, doc, fz_make_rect(0, 0, static_cast<float>(wanted.width), static_cast<float>(wanted.height)), 0,
                res, contents);
            // Position -1 appends, which keeps the pages in the order of the vector.
            pdf_insert_page(ctx, doc, -1, page);
            // The document holds its own references by now, so the local ones are released.
            pdf_drop_obj(ctx, page);
            pdf_drop_obj(ctx, res);
            fz_drop_buffer(ctx, contents);
        }
        pdf_write_options opts = pdf_default_write_options;
        if (!user_password.empty()) {
            opts.do_encrypt = PDF_ENCRYPT_AES_256;
            fz_strlcpy(opts.upwd_utf8, user_password.c_str(), sizeof opts.upwd_utf8);
            // The owner password differs from the user password, and both are cut to fit their
            // fixed arrays with the terminator kept.
            fz_strlcpy(opts.opwd_utf8, (user_password + "-owner").c_str(), sizeof opts.opwd_utf8);
        }
        pdf_save_document(ctx, doc, path.c_str(), &opts);
    }
    fz_always(ctx) { pdf_drop_document(ctx, doc); }
    // The message belongs to the context, so it is copied before the context is dropped.
    fz_catch(ctx) { failure = fz_caught_message(ctx); }
    fz_drop_context(ctx);
    // Thrown only here, outside the fz_try block and with nothing left to release.
    if (!failure.empty()) throw std::runtime_error("test PDF: " + failure);
}

std::vector<PdfPageInfo> read_test_pdf(const std::string& path) {
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    pdf_document* doc = nullptr;
    std::vector<PdfPageInfo> out;
    std::string failure;
    fz_var(doc);
    fz_try(ctx) {
        doc = pdf_open_document(ctx, path.c_str());
        const int n = pdf_count_pages(ctx, doc);
        for (int i = 0; i < n; ++i) {
            PdfPageInfo info;
            pdf_obj* page = pdf_lookup_page_obj(ctx, doc, i);
            // A page may inherit its MediaBox from a parent node of the page tree, so a plain
            // lookup on the page could miss it.
            const fz_rect box = pdf_to_rect(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(MediaBox)));
            info.media_width = box.x1 - box.x0;
            info.media_height = box.y1 - box.y0;
            // Without images the lookup gives null, whose length counts as 0, so the loop is
            // skipped and the image fields keep their zeros.
            pdf_obj* xobjects = pdf_dict_getp(ctx, page, "Resources/XObject");
            const int count = pdf_dict_len(ctx, xobjects);
            for (int k = 0; k < count; ++k) {
                pdf_obj* x = pdf_dict_get_val(ctx, xobjects, k);
                if (!pdf_name_eq(ctx, pdf_dict_get(ctx, x, PDF_NAME(Subtype)), PDF_NAME(Image))) continue;
                // With several images the count covers them all, while the size, filter and bytes
                // are those of the last one.
                ++info.images;
                info.image_width = pdf_dict_get_int(ctx, x, PDF_NAME(Width));
                info.image_height = pdf_dict_get_int(ctx, x, PDF_NAME(Height));
                info.image_filter = pdf_to_name(ctx, pdf_dict_get(ctx, x, PDF_NAME(Filter)));
                // The raw stream is not decoded, so a DCTDecode image comes out as the JPEG
                // itself.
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
            // cm takes six numbers before it, so the search starts at the seventh word. In "842 0
            // 0 561.33 0 16.83 cm", k is 6: the width is word 0, the height word 3, and the
            // position words 4 and 5. A later cm overwrites an earlier one.
            for (size_t k = 6; k < words.size(); ++k) {
                if (words[k] != "cm") continue;
                info.cm_width = std::stod(words[k - 6]);
                info.cm_height = std::stod(words[k - 3]);
                info.cm_x = std::stod(words[k - 2]);
                info.cm_y = std::stod(words[k - 1]);
            }
            out.push_back(info);
        }
    }
    fz_always(ctx) { pdf_drop_document(ctx, doc); }
    fz_catch(ctx) { failure = fz_caught_message(ctx); }
    fz_drop_context(ctx);
    if (!failure.empty()) throw std::runtime_error("reading " + path + ": " + failure);
    return out;
}

}  // namespace tovi::test

namespace tovi::test {

cv::Mat decoded_image(const PdfPageInfo& page) {
    // IMREAD_COLOR below gives three channels even for a grey JPEG, so a grey source must be
    // recognised from the PDF itself.
    if (page.image_bytes.empty()) return {};
    return cv::imdecode(page.image_bytes, cv::IMREAD_COLOR);
}

}  // namespace tovi::test
