#pragma once
// MuPDF inside this library only: included by engine/pdf's .cpp files, never
// by a header others include.
//
// Every MuPDF call runs inside call(), whose body holds fz_ calls and plain
// values only (MuPDF leaves it by longjmp, which must skip no C++
// destructor); what the body makes is kept in Held<> holders outside it, so
// it is dropped however the call ends, and a MuPDF error leaves call() as a
// PdfError.

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <cstddef>
#include <string>
#include <utility>

#include "engine/pdf/pdf_error.h"

namespace tovi::pdf::detail {

// A context cloned from the process's one base context (its store, font and
// colour caches shared, under MuPDF's locks), for one object of this library:
// that object is used by one thread at a time, so its context is too. With
// `own_store` bytes the context is a new one with a store of its own that
// size, shared with nobody.
class Context {
public:
    explicit Context(std::size_t own_store = 0);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    fz_context* get() const { return ctx_; }

private:
    fz_context* ctx_ = nullptr;
};

// Runs `body` inside fz_try; a MuPDF error becomes a PdfError of `kind`
// saying `what` and MuPDF's text.
template <class Body>
void call(fz_context* ctx, ErrorKind kind, const std::string& what, Body&& body) {
    // Set after MuPDF's longjmp back into this frame: volatile so the optimiser keeps it in memory.
    volatile bool failed = false;
    char reason[256] = {0};
    fz_try(ctx) { body(); }
    fz_catch(ctx) {
        failed = true;
        fz_strlcpy(reason, fz_caught_message(ctx), sizeof reason);
    }
    if (failed) throw PdfError(kind, what + ": " + reason, reason);
}

// One MuPDF object, dropped with its context when the holder goes.
template <class T, void (*Drop)(fz_context*, T*)>
class Held {
public:
    explicit Held(fz_context* ctx, T* p = nullptr) : ctx_(ctx), p_(p) {}
    ~Held() { reset(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    Held(Held&& o) noexcept : ctx_(o.ctx_), p_(std::exchange(o.p_, nullptr)) {}
    T* get() const { return p_; }
    T*& slot() { return p_; }  // for the body of call() to fill
    void reset() {
        if (p_) Drop(ctx_, std::exchange(p_, nullptr));
    }

private:
    fz_context* ctx_;
    T* p_;
};

using HeldDocument = Held<fz_document, fz_drop_document>;
using HeldPage = Held<fz_page, fz_drop_page>;
using HeldPixmap = Held<fz_pixmap, fz_drop_pixmap>;
using HeldBuffer = Held<fz_buffer, fz_drop_buffer>;
using HeldImage = Held<fz_image, fz_drop_image>;
using HeldObject = Held<pdf_obj, pdf_drop_obj>;
using HeldDevice = Held<fz_device, fz_drop_device>;

}  // namespace tovi::pdf::detail
