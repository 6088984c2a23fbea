/*
 * Opens a document through MuPDF, measures its pages and draws them into pixel buffers. Opening
 * settles the password check and the page count; the page methods then check the index, fetch the
 * page object or load the page, and copy plain numbers or samples out before the holders drop the
 * MuPDF objects. Both renderers pick a zoom within the pixel cap, make a white buffer and let
 * MuPDF draw straight into it. All calls share one context and a page tree read on first use, so
 * even const methods change state.
 */
#include "engine/pdf/pdf_document.h"

#include <unistd.h>

#include <cmath>
#include <utility>

#include "engine/pdf/document_impl.h"

namespace tovi::pdf {
namespace {

using detail::call;

// C++ keeps the sign of a remainder, so -90 is lifted to 270; the last step cuts down to a quarter
// turn, so 450 and 100 both become 90.
int normal_rotation(int r) {
    r %= 360;
    if (r < 0) r += 360;
    return r / 90 * 90;
}

fz_irect rounded(fz_rect r, float zoom) { return fz_round_rect(fz_transform_rect(r, fz_scale(zoom, zoom))); }

long long area(fz_irect r) { return static_cast<long long>(r.x1 - r.x0) * static_cast<long long>(r.y1 - r.y0); }

// The zoom at which `box` rendered at `dpi` fits `max_pixels` (0: any size).
float fitting_zoom(fz_rect box, double dpi, long long max_pixels) {
    float zoom = static_cast<float>(dpi / 72.0);
    if (max_pixels <= 0) return zoom;
    const long long pixels = area(rounded(box, zoom));
    if (pixels <= max_pixels) return zoom;
    // Area grows with the square of the zoom, hence the root: 4,000,000 pixels under a cap of
    // 1,000,000 halve it.
    zoom *= static_cast<float>(std::sqrt(static_cast<double>(max_pixels) / static_cast<double>(pixels)));
    // Rounding up at the edges can leave it a pixel over.
    while (zoom > 0 && area(rounded(box, zoom)) > max_pixels) zoom *= 0.995f;
    return zoom;
}

fz_colorspace* colours(fz_context* ctx, Order order) {
    return order == Order::bgr ? fz_device_bgr(ctx) : fz_device_rgb(ctx);
}

// A white picture of `bbox` (its rows packed), and a pixmap over its samples.
Pixels blank(fz_irect bbox, Order order) {
    Pixels out;
    out.width = bbox.x1 - bbox.x0;
    out.height = bbox.y1 - bbox.y0;
    out.order = order;
    if (out.width > 0 && out.height > 0) out.samples.assign(out.stride() * static_cast<size_t>(out.height), 0xff);
    return out;
}

}  // namespace

namespace {

// A page loaded for drawing. MuPDF 1.21 also keeps a reference of its own to
// the page's object when it loads the page through the loaded page tree, and
// never gives it back; what is left over once the page is dropped is given
// back here, so a document's pages are freed with it.
class LoadedPage {
public:
    LoadedPage(const Document::Impl& doc, int index, const std::string& what)
        : ctx_(doc.ctx()), object_(ctx_), page_(ctx_) {
        call(ctx_, ErrorKind::outside_input, what, [&] {
            if (doc.pdf) {
                object_.slot() = doc.keep_page_object(ctx_, index);
                // Taken before the load, with our own reference included, as the baseline the
                // destructor compares with.
                refs_ = pdf_obj_refs(ctx_, object_.get());
            }
            page_.slot() = fz_load_page(ctx_, doc.doc, index);
        });
    }
    ~LoadedPage() {
        // The page goes first, because its regular reference must be gone before the surplus is
        // counted. With a baseline of 2 and 3 references left, one is dropped here; our own is
        // left to object_.
        page_.reset();
        if (!object_.get()) return;
        for (int extra = pdf_obj_refs(ctx_, object_.get()) - refs_; extra > 0; --extra)
            pdf_drop_obj(ctx_, object_.get());
    }
    LoadedPage(const LoadedPage&) = delete;
    LoadedPage& operator=(const LoadedPage&) = delete;
    fz_page* get() const { return page_.get(); }

private:
    fz_context* ctx_;
    detail::HeldObject object_;
    detail::HeldPage page_;
    int refs_ = 0;
};

}  // namespace

// Runs with the context still alive, as members are destroyed after this body. The tree is
// released while its document still exists; doc stays null when the file could not be opened.
Document::Impl::~Impl() {
    if (!doc) return;
    if (page_tree_loaded) pdf_drop_page_tree(ctx(), pdf);
    fz_drop_document(ctx(), doc);
}

// MuPDF 1.21 hands out an extra reference of its own when pdf_lookup_page_obj
// finds a page in the loaded tree, and never takes it back: so the page's
// object is loaded by its number, which gives a reference of ours.
pdf_obj* Document::Impl::keep_page_object(fz_context* c, int index) const {
    if (!page_tree_tried) {
        // Read once, at the first page asked for (a count needs none): finding page n then no longer
        // walks the tree from its start. A damaged tree is still read page by page, as MuPDF repairs it.
        page_tree_tried = true;
        // The error is swallowed here: page_tree_tried is already set, so later pages go straight
        // to the lookup below instead of retrying the load.
        fz_try(c) {
            pdf_load_page_tree(c, pdf);
            page_tree_loaded = true;
        }
        fz_catch(c) {}
    }
    // The map holds object numbers by page index. A page beyond it, or with no positive number,
    // takes the lookup below, whose borrowed result is kept so that either way the caller owns one
    // reference.
    if (pdf->fwd_page_map && index < pdf->map_page_count && pdf->fwd_page_map[index] > 0)
        return pdf_load_object(c, pdf, pdf->fwd_page_map[index]);
    return pdf_keep_obj(c, pdf_lookup_page_obj(c, pdf, index));
}

void Document::Impl::check_index(int index) const {
    if (index < 0 || index >= pages)
        throw PdfError(ErrorKind::outside_input, "PDF " + std::to_string(index + 1) + "쪽이 없습니다 (" + path + ")");
}

std::string Document::Impl::page_name(int index) const { return "PDF " + std::to_string(index + 1) + "쪽"; }

Document::Document(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here, not in the header, because unique_ptr can delete Impl only where its type is
// complete. A moved-from Document holds a null impl_, so its page methods must not be called.
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

Document Document::open(const std::string& path, const OpenOptions& options) {
    auto impl = std::make_unique<Impl>(options.own_store);
    impl->path = path;
    fz_context* ctx = impl->ctx();
    const std::string what = "PDF 열기 실패 (" + path + ")";
    bool locked = false;
    try {
        call(ctx, ErrorKind::outside_input, what, [&] {
            impl->doc = fz_open_document(ctx, path.c_str());
            impl->pdf = pdf_specifics(ctx, impl->doc);
            // An owner password alone does not stop reading; MuPDF tries the empty user password.
            locked = fz_needs_password(ctx, impl->doc);
            if (!locked) impl->pages = fz_count_pages(ctx, impl->doc);
        });
    } catch (const PdfError& e) {
        // call() reports one fixed kind, so the path is probed afterwards: a missing or unreadable
        // file becomes file_system, a readable one that failed stays outside_input.
        const bool readable = ::access(path.c_str(), R_OK) == 0;
        throw PdfError(readable ? ErrorKind::outside_input : ErrorKind::file_system, e.what(), e.reason());
    }
    if (locked) {
        throw PdfError(ErrorKind::outside_input, what + ": 암호로 보호된 문서입니다", "암호로 보호된 문서입니다");
    }
    return Document(std::move(impl));
}

const std::string& Document::path() const { return impl_->path; }

int Document::page_count() const { return impl_->pages; }

PageSize Document::page_size(int index) const {
    impl_->check_index(index);
    fz_context* ctx = impl_->ctx();
    fz_rect r = fz_empty_rect;
    if (impl_->pdf) {
        detail::HeldObject page(ctx);
        call(ctx, ErrorKind::outside_input, impl_->page_name(index) + " 읽기 실패 (" + impl_->path + ")", [&] {
            page.slot() = impl_->keep_page_object(ctx, index);
            fz_rect box;
            fz_matrix ctm;
            pdf_page_obj_transform(ctx, page.get(), &box, &ctm);
            // The transform includes the page's rotation, so a 595 x 842 box turned by 90 comes
            // out as 842 x 595.
            r = fz_transform_rect(box, ctm);
        });
    } else {
        detail::HeldPage page(ctx);
        call(ctx, ErrorKind::outside_input, impl_->page_name(index) + " 읽기 실패 (" + impl_->path + ")", [&] {
            page.slot() = fz_load_page(ctx, impl_->doc, index);
            r = fz_bound_page(ctx, page.get());
        });
    }
    return {r.x1 - r.x0, r.y1 - r.y0};
}

std::vector<PageSize> Document::page_sizes() const {
    std::vector<PageSize> out;
    out.reserve(static_cast<size_t>(impl_->pages));
    for (int i = 0; i < impl_->pages; ++i) out.push_back(page_size(i));
    return out;
}

PageBox Document::page_box(int index) const {
    impl_->check_index(index);
    fz_context* ctx = impl_->ctx();
    PageBox out;
    if (!impl_->pdf) {
        const PageSize s = page_size(index);
        out.width = s.width;
        out.height = s.height;
        return out;
    }
    detail::HeldObject held(ctx);
    call(ctx, ErrorKind::outside_input, impl_->page_name(index) + " 읽기 실패 (" + impl_->path + ")", [&] {
        held.slot() = impl_->keep_page_object(ctx, index);
        pdf_obj* page = held.get();
        // Rotate may sit on a parent node of the page tree; when it is absent, pdf_to_int gives 0.
        out.rotation = normal_rotation(pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(Rotate))));
        fz_rect box;
        fz_matrix ctm;
        pdf_page_obj_transform(ctx, page, &box, &ctm);
        out.x0 = box.x0;
        out.y0 = box.y0;
        out.width = box.x1 - box.x0;
        out.height = box.y1 - box.y0;
    });
    return out;
}

PixelSize pixel_size(PageSize page, double dpi) {
    // At 144 dpi the zoom is 2, so 595 x 842 points give 1190 x 1684 pixels. No pixel cap is
    // applied, so a capped render can be smaller.
    const fz_irect r = rounded(fz_make_rect(0, 0, static_cast<float>(page.width), static_cast<float>(page.height)),
                               static_cast<float>(dpi / 72.0));
    return {r.x1 - r.x0, r.y1 - r.y0};
}

Pixels Document::render(int index, const RenderOptions& options) const {
    impl_->check_index(index);
    fz_context* ctx = impl_->ctx();
    const std::string what = impl_->page_name(index) + " 렌더링 실패 (" + impl_->path + ")";
    const LoadedPage page(*impl_, index, what);
    fz_rect bounds = fz_empty_rect;
    call(ctx, ErrorKind::outside_input, what, [&] { bounds = fz_bound_page(ctx, page.get()); });
    const float zoom = fitting_zoom(bounds, options.dpi, options.max_pixels);
    const fz_matrix ctm = fz_scale(zoom, zoom);
    const fz_irect bbox = fz_round_rect(fz_transform_rect(bounds, ctm));
    Pixels out = blank(bbox, options.order);
    if (out.empty()) return out;
    detail::HeldPixmap pix(ctx);
    detail::HeldDevice dev(ctx);
    call(ctx, ErrorKind::outside_input, what, [&] {
        // The pixmap draws into out's own samples, without alpha, so that vector must not be
        // resized while pix is in use.
        pix.slot() =
            fz_new_pixmap_with_bbox_and_data(ctx, colours(ctx, options.order), bbox, nullptr, 0, out.samples.data());
        dev.slot() = fz_new_draw_device(ctx, ctm, pix.get());
        fz_run_page(ctx, page.get(), dev.get(), fz_identity, nullptr);
        // Closing finishes pending drawing, so it must come before the pixels are handed out.
        fz_close_device(ctx, dev.get());
    });
    return out;
}

Pixels Document::render_on_sheet(int index, const OnSheet& where, const RenderOptions& options) const {
    impl_->check_index(index);
    fz_context* ctx = impl_->ctx();
    const std::string what = impl_->page_name(index) + " 렌더링 실패 (" + impl_->path + ")";
    const LoadedPage page(*impl_, index, what);
    fz_rect bounds = fz_empty_rect;
    call(ctx, ErrorKind::outside_input, what, [&] { bounds = fz_bound_page(ctx, page.get()); });
    const fz_rect sheet =
        fz_make_rect(0, 0, static_cast<float>(where.sheet.width), static_cast<float>(where.sheet.height));
    const float zoom = fitting_zoom(sheet, options.dpi, options.max_pixels);
    const auto s = static_cast<float>(where.scale);
    // Steps apply in the order written: page corner to the origin, scale, offset in points, then
    // pixels. At scale 0.5, left 10 and zoom 2, a point 100 from the page's left edge lands at
    // (100 * 0.5 + 10) * 2 = 120.
    fz_matrix ctm = fz_translate(-bounds.x0, -bounds.y0);
    ctm = fz_concat(ctm, fz_scale(s, s));
    ctm = fz_concat(ctm, fz_translate(static_cast<float>(where.left), static_cast<float>(where.top)));
    ctm = fz_concat(ctm, fz_scale(zoom, zoom));
    const fz_irect bbox = fz_round_rect(fz_transform_rect(sheet, fz_scale(zoom, zoom)));
    // Keeps content that spills over the page's box off the white margin, and drawing within the
    // buffer.
    const fz_irect clip = fz_intersect_irect(fz_round_rect(fz_transform_rect(bounds, ctm)), bbox);
    Pixels out = blank(bbox, options.order);
    // A page placed wholly off the sheet gives a plain white sheet, not an error.
    if (out.empty() || fz_is_empty_irect(clip)) return out;
    detail::HeldPixmap pix(ctx);
    detail::HeldDevice dev(ctx);
    call(ctx, ErrorKind::outside_input, what, [&] {
        pix.slot() =
            fz_new_pixmap_with_bbox_and_data(ctx, colours(ctx, options.order), bbox, nullptr, 0, out.samples.data());
        dev.slot() = fz_new_draw_device_with_bbox(ctx, ctm, pix.get(), &clip);
        fz_run_page_contents(ctx, page.get(), dev.get(), fz_identity, nullptr);
        fz_close_device(ctx, dev.get());
    });
    return out;
}

}  // namespace tovi::pdf
