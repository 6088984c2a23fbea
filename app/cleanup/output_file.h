#pragma once
// One clean-up output PDF on its way into the output folder.
//
// The PDF is written into fd(), a partial file of its own in the output
// folder (created exclusively, never through a link), and publish() then
// syncs it and gives it the first free name: "name.pdf", "name (2).pdf",
// "name (3).pdf" ... Nothing that holds a name, a file or a link (dangling
// or not), is ever replaced or written through, and no reader ever finds a
// half-written PDF under an output's name. An output that is never
// published leaves nothing behind; one whose process was killed leaves its
// partial file for remove_stale_outputs.
//
// Used on the worker's thread; failures throw PdfWriteError.

#include <QString>
#include <memory>

namespace tovi::platform::files {
class PartialFile;
}

namespace tovi::cleanup {

class OutputFile {
public:
    explicit OutputFile(const QString& folder);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // The open partial file the PDF is written into (JpegPdfStream).
    int fd() const;
    // The published file's full path.
    QString publish(const QString& file_name);

private:
    QString folder_;
    std::unique_ptr<platform::files::PartialFile> file_;
};

// Removes the partial outputs in `folder` that killed runs left; never one
// that a running writer still holds.
void remove_stale_outputs(const QString& folder);

}  // namespace tovi::cleanup
