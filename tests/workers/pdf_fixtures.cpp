/*
 * Writes small PDFs whose pages are each one grey rectangle over the whole page box, and reads
 * PDFs back as page size, rotation and painted area. Together they let a test see where a page's
 * content ended up. MuPDF reports errors by jumping out of fz_try, so both functions clean up in
 * its blocks and throw a C++ exception only afterwards.
 */
#include "tests/workers/pdf_fixtures.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <stdexcept>

namespace tovi::test {

void write_pdf(const std::string& path, const std::vector<PageSpec>& pages) {
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    pdf_document* doc = nullptr;
    bool ok = true;
    // doc is assigned inside fz_try and used in fz_always, possibly after a jump; fz_var keeps its
    // value from being lost in a register.
    fz_var(doc);
    fz_try(ctx) {
        doc = pdf_create_document(ctx);
        for (const PageSpec& p : pages) {
            const fz_rect box = fz_make_rect(p.x0, p.y0, p.x0 + p.w, p.y0 + p.h);
            fz_buffer* content = fz_new_buffer(ctx, 64);
            // The "re" operator takes a corner, width and height, unlike the box above, which
            // takes two corners.
            fz_append_printf(ctx, content, "0.2 g %g %g %g %g re f\n", p.x0, p.y0, p.w, p.h);
            pdf_obj* res = pdf_new_dict(ctx, doc, 0);
            pdf_obj* page = pdf_add_page(ctx, doc, box, p.rotate, res, content);
            // pdf_add_page only creates the page object; inserting at -1 appends it to the page
            // tree, so the order of pages is kept.
            pdf_insert_page(ctx, doc, -1, page);
            pdf_drop_obj(ctx, page);
            pdf_drop_obj(ctx, res);
            fz_drop_buffer(ctx, content);
        }
        pdf_write_options opts = pdf_default_write_options;
        pdf_save_document(ctx, doc, path.c_str(), &opts);
    }
    fz_always(ctx) { pdf_drop_document(ctx, doc); }
    fz_catch(ctx) { ok = false; }
    fz_drop_context(ctx);
    // Thrown after the context is dropped and outside the MuPDF blocks, since a C++ exception
    // passing through them would skip their bookkeeping.
    if (!ok) throw std::runtime_error("cannot write test PDF " + path);
}

std::vector<PageSeen> read_pdf(const std::string& path) {
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    pdf_document* doc = nullptr;
    std::vector<PageSeen> seen;
    bool ok = true;
    fz_var(doc);
    fz_try(ctx) {
        doc = pdf_open_document(ctx, path.c_str());
        const int n = pdf_count_pages(ctx, doc);
        for (int i = 0; i < n; ++i) {
            PageSeen s;
            pdf_obj* obj = pdf_lookup_page_obj(ctx, doc, i);
            // MediaBox and Rotate may stand on a parent node of the page tree, hence the
            // inheritable lookup.
            const fz_rect media = pdf_to_rect(ctx, pdf_dict_get_inheritable(ctx, obj, PDF_NAME(MediaBox)));
            s.w = media.x1 - media.x0;
            s.h = media.y1 - media.y0;
            s.rotate = pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, obj, PDF_NAME(Rotate)));
            // Clears the rotation in memory only, after it was recorded and before the page is
            // loaded, so the painted box comes out in unrotated coordinates. MuPDF counts y from
            // the top of the page.
            pdf_dict_put_int(ctx, obj, PDF_NAME(Rotate), 0);
            fz_page* page = fz_load_page(ctx, &doc->super, i);
            fz_rect bbox = fz_empty_rect;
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
        }
    }
    fz_always(ctx) { pdf_drop_document(ctx, doc); }
    fz_catch(ctx) { ok = false; }
    fz_drop_context(ctx);
    if (!ok) throw std::runtime_error("cannot read PDF " + path);
    return seen;
}

}  // namespace tovi::test
