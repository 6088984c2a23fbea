// Feeds arbitrary bytes to the document file reader. Every failure must be
// an HwpError; crashes, hangs and sanitizer reports are faults. A document
// that reads must also write and read back to the same text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/hwp/document_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tovi::hwp;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    mem::Document doc;
    try {
        doc = mem::read_document(text);
    } catch (const HwpError&) {
        return 0;  // a clear refusal is a correct answer
    }
    const std::string written = mem::write_document(doc);
    try {
        if (mem::write_document(mem::read_document(written)) != written) std::abort();
    } catch (const HwpError&) {
        std::abort();  // what we wrote must read back
    }
    return 0;
}
