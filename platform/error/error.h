#pragma once
// The one error vocabulary of the engine and the platform layers.
//
// Every error class derives from tovi::Error and says which kind of failure
// it is; callers that only need to know whether to retry, report or give up
// look at kind(), the rest at the class. The rule for when a failure is an
// exception, a result value or a logged warning is in docs/ARCHITECTURE.md.
//
// Header only, so that every layer can use it without a library.

#include <stdexcept>
#include <string>

namespace tovi {

enum class ErrorKind {
    outside_input,  // a document, file or value from outside is not what it must be
    peer,           // an outside service failed, refused or did not answer
    automation,     // the automation object (Hangul or our layer in its place) failed
    file_system,    // a local file or folder could not be read, written or found
    internal,       // our own fault: a state the code should never reach
};

// "outside input", "peer", ...
inline const char* kind_name(ErrorKind kind) {
    switch (kind) {
        case ErrorKind::outside_input:
            return "outside input";
        case ErrorKind::peer:
            return "peer";
        case ErrorKind::automation:
            return "automation";
        case ErrorKind::file_system:
            return "file system";
        case ErrorKind::internal:
            return "internal";
    }
    return "internal";
}

class Error : public std::runtime_error {
public:
    Error(ErrorKind kind, const std::string& text) : std::runtime_error(text), kind_(kind) {}
    ErrorKind kind() const noexcept { return kind_; }

private:
    ErrorKind kind_;
};

}  // namespace tovi
