#include <mutex>

#include "engine/pdf/mupdf_call.h"

namespace tovi::pdf::detail {
namespace {

// MuPDF's own messages reach callers inside our errors; nothing goes to standard error.
void quiet(void*, const char*) {}

std::mutex g_locks[FZ_LOCK_MAX];

void lock(void*, int n) { g_locks[n].lock(); }
void unlock(void*, int n) { g_locks[n].unlock(); }

const fz_locks_context kLocks = {nullptr, lock, unlock};

// A new context with the document handlers, or null.
fz_context* new_context(const fz_locks_context* locks, size_t store) {
    fz_context* c = fz_new_context(nullptr, locks, store);
    if (!c) return c;
    fz_set_error_callback(c, quiet, nullptr);
    fz_set_warning_callback(c, quiet, nullptr);
    bool ok = true;
    fz_try(c) { fz_register_document_handlers(c); }
    fz_catch(c) { ok = false; }
    if (!ok) {
        fz_drop_context(c);
        return nullptr;
    }
    return c;
}

// The base context lives as long as the process: its clones may be dropped
// on any thread at any time, down to static destruction.
fz_context* base() {
    static fz_context* const ctx = new_context(&kLocks, FZ_STORE_DEFAULT);
    return ctx;
}

}  // namespace

Context::Context(std::size_t own_store) {
    if (own_store > 0) {
        ctx_ = new_context(nullptr, own_store);
        if (!ctx_) throw PdfError(ErrorKind::internal, "MuPDF를 시작할 수 없습니다");
        return;
    }
    fz_context* b = base();
    if (b) ctx_ = fz_clone_context(b);
    if (!ctx_) throw PdfError(ErrorKind::internal, "MuPDF를 시작할 수 없습니다");
    fz_set_error_callback(ctx_, quiet, nullptr);
    fz_set_warning_callback(ctx_, quiet, nullptr);
}

Context::~Context() { fz_drop_context(ctx_); }

}  // namespace tovi::pdf::detail
