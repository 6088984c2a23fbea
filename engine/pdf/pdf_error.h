#pragma once
// Failures of the picture and PDF library (engine/pdf), in the engine's one
// error vocabulary. Kinds: file_system when a file cannot be found, read or
// written; outside_input when a document or picture is damaged, locked,
// not what it claims or too large; internal when the library cannot start.

#include <string>
#include <utility>

#include "platform/error/error.h"

namespace tovi::pdf {

class PdfError : public Error {
public:
    // `text` says what failed on which file; `reason` is the library's own
    // word for it (empty when the refusal is ours), for callers whose
    // messages quote it.
    PdfError(ErrorKind kind, const std::string& text, std::string reason = {})
        : Error(kind, text), reason_(std::move(reason)) {}
    const std::string& reason() const noexcept { return reason_; }

private:
    std::string reason_;
};

}  // namespace tovi::pdf
