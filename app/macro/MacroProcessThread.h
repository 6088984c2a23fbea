#pragma once
// MacroProcessThread: post-processes finished problem documents through the
// automation object, on its own Qt worker thread.
//
// Two modes: "문서" runs the member's jobs (font, equations, endnote marks,
// outline numbers, layout, quick-answer page) over every listed document in
// list order; "해설" copies the explanations of one explanation document into
// the endnotes of one problem document.
//
// Threads: the constructor and stop() run on the GUI thread; run() and every
// operation it calls run on the thread's own worker thread, inside the
// factory's thread initialisation, and every automation object is created,
// used and released there. The thread reaches the window only through its
// four signals (connect them queued before start()). A thread object serves
// one start.
//
// Ownership: the thread keeps its own copies of the file lists and of the
// settings record; the factory must outlive the thread.
//
// Settings: the text of registry value "토비토비매크로", a JSON object laid key by
// key over macro_settings_defaults(). Empty text gives the defaults (saving
// on where saves_by_default). Text that
// is not a JSON object never fails the constructor: the run then reports
// "설정값 오류" and ends.
//
// Before a document's first save in a run, the document is copied beside
// itself as "<stem>_원본.hwp" (the first free name: "<stem>_원본 (2).hwp", ...);
// nothing existing is replaced, and a failed copy means no save. A run that
// is to save a document first checks that it can be saved whole; one that
// cannot is refused before any job and gets no copy. Where the factory shows
// no document, the end report of a run that saved nothing says so.

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/hwp/hwp_object.h"

namespace tovi::macro {

// The 22 settings keys with their defaults.
QJsonObject macro_settings_defaults();

// Whether runs on `factory` save when no settings were stored ("문서저장" and
// "해설저장" on): where no window shows the documents, an unsaved result would
// be lost with the automation object. A stored record keeps its own choice.
bool saves_by_default(const hwp::HwpFactory& factory);

// The outline style record used when registry value "개요설정" is absent or
// empty; a stored record is laid over it key by key.
QJsonObject outline_defaults();

// "#564b27" or "564b27" to (red, green, blue); throws tovi::Error for a text
// that is not six hexadecimal digits.
std::vector<int> hex_to_rgb(const QString& text);

// Lines per column: the usable page height over the line pitch of `s` pt
// (s x 155 units), to the nearest whole number, halves to the even one.
int lines_per_column(long usable_height, double s);

class MacroProcessThread : public QThread {
    Q_OBJECT
public:
    // `mode` "문서" or "해설"; `files` the documents (explanation mode: the
    // problem document); `settings_text` the stored settings; `answer_files`
    // the explanation document (explanation mode only).
    MacroProcessThread(QString mode, QStringList files, const QString& settings_text,
                       std::optional<QStringList> answer_files = std::nullopt,
                       hwp::HwpFactory& factory = hwp::default_factory(), QObject* parent = nullptr);
    ~MacroProcessThread() override;

    // Looked at once, when run() begins: a thread stopped before it runs ends
    // without any signal. A running macro is not interrupted.
    void stop() { _stop_flag.store(true); }

    QString mode;
    QStringList 파일목록;
    std::optional<QStringList> answer_files;
    // The settings record; empty when the settings text was not a JSON object.
    QJsonObject settings;
    // False when the settings text could not be read as a JSON object.
    bool settings_valid() const { return settings_valid_; }

    // ---- operations on one open document, run on the worker thread ----

    // Opens `path` in a new automation object; nothing after reporting why.
    std::unique_ptr<hwp::HwpObject> hwpopen(const QString& path);

    // Equation sizes and scripts; reports its own failure and returns.
    void 수식편집(hwp::HwpObject& hwp, double size, const QString& removal);
    // Face and size of the whole document and of every table.
    void 폰트(hwp::HwpObject& hwp, const QString& face, double size);
    // The font-type value of the character shape at the cursor.
    long get_font_type(hwp::HwpObject& hwp, const QString& face);

    // Moves to the next endnote reference at or after the cursor.
    hwp::Pos 미주찾기(hwp::HwpObject& hwp);
    // Recolours and resizes the endnote reference at the cursor.
    void 미주수정(hwp::HwpObject& hwp, const std::vector<int>& colour, double size);
    // A level-1 outline number in the stored outline style at the cursor.
    void 개요설정(hwp::HwpObject& hwp);
    // The empty lines between the problem at `position` and the next one.
    void 한문제찾기(hwp::HwpObject& hwp, hwp::Pos position, int gap, bool automatic);
    // Outline numbers, endnote marks, gaps and the column layout.
    void 정리(hwp::HwpObject& hwp, int gap, int per_column, bool automatic, bool outline, bool endnote,
              const std::vector<int>& colour, double endnote_size, double s);
    // Outline numbers and endnote marks only.
    void 정리no(hwp::HwpObject& hwp, int gap, int per_column, bool automatic, bool outline, bool endnote,
                const std::vector<int>& colour, double endnote_size, double s);

    // The quick-answer page at the end of the problem document.
    void 빠른정답(hwp::HwpObject& hwp, double line_gap = 0.5, bool table = false, int columns = 0,
                  const QString& removal = {}, int problem_count = 1);
    // Fills the problem document's endnotes with the explanations; false after
    // a reported refusal.
    bool 해설작업(hwp::HwpObject& hwp, hwp::HwpObject& hwp2);

signals:
    // An error report; mode "해설" goes to the explanation log, any other
    // ("문서", "빠른정답" or empty) to the document log.
    void macro_err(const QString& title, const QString& message, const QString& mode);
    // The run finished its work.
    void macro_end(const QString& title, const QString& message);
    // One progress line of the document mode.
    void macro_ing(const QString& message);
    // One progress line of the explanation mode.
    void macro_ing2(const QString& message);

protected:
    void run() override;

private:
    // Throws when the document at `path` cannot be saved whole: the file is
    // read-only, or the object would lose some of its content.
    void check_savable(const hwp::HwpObject& hwp, const QString& path);
    // Save under the document's own path, after the backup copy when this is
    // the document's first save in the run. Throws when either fails.
    void save_member_document(hwp::HwpObject& hwp, const QString& path);
    // 폰트 over the whole document, or from `from` to its end only.
    void refont(hwp::HwpObject& hwp, const QString& face, double size, std::optional<hwp::Pos> from);
    // The end report's line for a run that saved nothing where no window
    // shows the documents; `option` names the form's saving option.
    QString unsaved_note(bool saved, const QString& option) const;
    void document_mode();
    void explanation_mode();

    std::atomic<bool> _stop_flag{false};
    bool settings_valid_ = true;
    hwp::HwpFactory& factory_;
    // Documents already copied aside in this run (by path).
    std::set<std::string> backed_up_;
};

}  // namespace tovi::macro
