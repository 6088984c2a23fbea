#pragma once
// The transfer buffer of our automation objects: what "Copy" and "Cut" take
// and "Paste" puts back. One per process, shared by every object (a macro
// copies from one document and pastes into another), and never the system
// clipboard, which belongs to the member.

#include <mutex>
#include <optional>
#include <string>

#include "platform/hwp/document.h"

namespace tovi::hwp::mem {

// One copied stretch, structured: the copied paragraphs are the body of a
// small document of their own (characters with shapes from its pool,
// controls with their lists). The last paragraph's mark is not part of the
// copy: pasting it continues the paragraph at the cursor.
struct Clip {
    Document doc;
    // The readable view: characters, CR LF between paragraphs, no controls.
    std::string text;
};

class TransferBuffer {
public:
    static TransferBuffer& process();

    void put(Clip clip);
    std::optional<Clip> get() const;
    std::string text() const;
    // For tests: empties the buffer.
    void clear();

private:
    mutable std::mutex mutex_;
    std::optional<Clip> clip_;
};

}  // namespace tovi::hwp::mem
