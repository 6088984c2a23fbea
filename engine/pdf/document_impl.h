#pragma once
// The inside of a Document, for this library's .cpp files only.

#include <string>

#include "engine/pdf/mupdf_call.h"
#include "engine/pdf/pdf_document.h"

namespace tovi::pdf {

struct Document::Impl {
    detail::Context context;
    std::string path;
    fz_document* doc = nullptr;
    pdf_document* pdf = nullptr;  // the same document when it is a PDF, else null
    mutable bool page_tree_tried = false;
    mutable bool page_tree_loaded = false;
    int pages = 0;

    explicit Impl(std::size_t own_store = 0) : context(own_store) {}
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl();

    fz_context* ctx() const { return context.get(); }
    // Page `index`'s object as a new reference, for the caller to drop; the
    // page tree, read at the first call, makes this cost the same for every
    // page.
    // MuPDF calls only, on `c` (the context of the call() whose body this
    // is, which may be another object's on the same thread).
    pdf_obj* keep_page_object(fz_context* c, int index) const;
    // Throws for an index outside the document.
    void check_index(int index) const;
    // "PDF 3쪽 (path)": what a failure on page `index` names.
    std::string page_name(int index) const;
};

}  // namespace tovi::pdf
