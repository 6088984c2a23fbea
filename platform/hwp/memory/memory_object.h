#pragma once
// Our automation object: a real document in memory (document.h), edited by
// the actions of editor.h, read and written as HWP 5.0 files (hwp5/writer.h,
// hwp5/reader.h).
//
// Files: Open reads an HWP 5.0 file, recognised by its content (or the
// layer's earlier JSON form, document_file.h) and makes it the current
// document (throws HwpError when the file cannot be read). It reads only a
// regular file of at most hwp5::kMaxFileSize bytes: a FIFO, a device, a
// folder (or a link to one) or an HWPX document is refused with
// "문서 형식 오류" before anything is read. A file holding
// content the model does not keep opens for reading only: Save and SaveAs
// then throw HwpError naming what would be lost, and leave files untouched.
// SaveAs writes HWP 5.0 (format "HWP" or ""; another format throws)
// through a temporary file in the same folder and a rename, so a failed save
// never leaves half a file; it answers false when the file cannot be written.
// Saving over a file always moves its modification time forward, even within
// the file system's time-stamp granularity. Save writes to the document's
// path and throws HwpError when there is none or the file cannot be written.
//
// Threads: the object belongs to the thread that built it; a call from
// another thread throws HwpError and changes nothing. After Quit every call
// throws HwpError.
//
// The journal and the fault plan are not here: RecordingHwp (recording_hwp.h)
// adds them around this object as around any other (MemoryHwp,
// memory_hwp.h, is the two together). The document and the editor state can
// be looked at directly.

#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/hwp/document.h"
#include "platform/hwp/hwp_object.h"
#include "platform/hwp/memory/editor.h"

namespace tovi::hwp::mem {

class MemoryObject final : public HwpObject {
public:
    // `document` may be shared with whoever wants to look at it after the
    // object is gone (the factory's tests); a fresh empty one otherwise.
    explicit MemoryObject(std::shared_ptr<Document> document = nullptr);
    ~MemoryObject() override;

    bool RegisterModule(std::string_view module_type, std::string_view module_data) override;
    bool Open(const std::string& path, std::string_view format = "HWP", std::string_view options = "") override;
    long SetMessageBoxMode(long mode) override;
    HwpWindows& XHwpWindows() override;

    bool SaveAs(const std::string& path, std::string_view format = "HWP", std::string_view options = "") override;
    bool Save(std::string_view arg = {}) override;
    void Quit() override;
    std::string Path() const override { return path_; }
    std::string save_refusal() const override;

    Actions& HAction() override;
    bool Run(std::string_view action) override;
    ParameterSet& HParameterSet(std::string_view name) override;

    Pos GetPos() override;
    bool MovePos(int code, int para = 0, int pos = 0) override;
    using HwpObject::MovePos;
    bool SetPos(int list, int para, int pos) override;
    using HwpObject::SetPos;
    KeyIndicatorInfo KeyIndicator() override;

    bool InsertPicture(const std::string& path, bool embedded, int size_option, bool reverse, bool watermark,
                       int effect, double width_mm, double height_mm) override;

    long PointToHwpUnit(double points) override;
    long MiliToHwpUnit(double mm) override;
    int HwpLineType(std::string_view name) override;

    long RGBColor(int red, int green, int blue) override;
    int FontType(std::string_view name) override;
    int CharShadowType(std::string_view name) override;
    int FindDir(std::string_view name) override;
    Ctrl HeadCtrl() override;
    bool SetPosBySet(const ParameterSet& pos) override;
    bool FindCtrl() override;
    std::string ClipboardText() override;

    // ---- for tests and tools (any thread) ----
    Document& document() { return *doc_; }
    const Editor& editor() const { return editor_; }
    long message_box_mode() const { return msgbox_mode_; }
    bool window_visible() const;
    bool has_quit() const { return quit_; }
    const std::vector<std::pair<std::string, std::string>>& modules() const { return modules_; }

protected:
    Action create_action(std::string_view name) override;
    ParameterSet action_create_set(const std::string& action) override;
    bool action_get_default(const std::string& action, ParameterSet& set) override;
    bool action_execute(const std::string& action, ParameterSet& set) override;
    bool action_run(const std::string& action) override;
    Ctrl ctrl_next(int id) override;
    std::string ctrl_id(int id) override;
    ParameterSet ctrl_properties(int id) override;
    void ctrl_set_properties(int id, const ParameterSet& set) override;
    ParameterSet ctrl_anchor_pos(int id, int type) override;

private:
    class ActionsImpl;
    class WindowImpl;
    class WindowsImpl;
    class Observer;
    friend class ActionsImpl;
    friend class WindowImpl;
    friend class Observer;

    // Runs `body` as the call `name` after the thread and quit checks.
    template <class Body>
    auto call(std::string_view name, Body&& body) -> decltype(body());
    // Asked on every item assignment: inline.
    bool usable() const { return !quit_ && std::this_thread::get_id() == owner_; }
    void check_usable(std::string_view name) const;
    bool write_file(const std::string& path);

    std::shared_ptr<Document> doc_;
    Editor editor_;
    std::thread::id owner_;
    bool quit_ = false;
    std::string path_;
    std::string not_kept_;  // what the opened file holds that saving would lose
    long msgbox_mode_ = 0;
    std::vector<std::pair<std::string, std::string>> modules_;
    // The few sets asked for by name, found by a look along them (one look
    // per equation or text run); a deque keeps the references handed out.
    std::deque<std::pair<std::string, ParameterSet>> sets_;
    std::shared_ptr<Observer> observer_;
    std::unique_ptr<ActionsImpl> actions_;
    std::unique_ptr<WindowsImpl> windows_;
};

}  // namespace tovi::hwp::mem
