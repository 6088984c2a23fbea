#pragma once
// Small pieces every macro operation shares: the endnote search, the
// message-box bracket, and the bound that every repeated step carries.
// Used on the macro thread only.

#include <QString>
#include <string>

#include "platform/error/error.h"
#include "platform/hwp/hwp_object.h"

namespace tovi::macro {

// Upper bound on the rounds of any repeated step (endnote count, pastes,
// deletions, cursor walks). Far above any real document.
inline constexpr int kLoopCap = 10000;

// A repeated step that hit its bound or stopped making progress.
class LoopError : public Error {
public:
    explicit LoopError(const std::string& text) : Error(ErrorKind::automation, text) {}
};

// Counts the rounds of one repeated step named `step` and ends it with
// LoopError when they exceed the bound.
class LoopGuard {
public:
    explicit LoopGuard(const char* step, int cap = kLoopCap) : step_(step), cap_(cap) {}
    void round();
    // The step went round without changing anything it depends on.
    [[noreturn]] void stalled() const;

private:
    const char* step_;
    int cap_;
    int rounds_ = 0;
};

// SetMessageBoxMode(3) now, SetMessageBoxMode(0) when the scope ends, on a
// failure too.
class QuietMessages {
public:
    explicit QuietMessages(hwp::HwpObject& hwp);
    ~QuietMessages();
    QuietMessages(const QuietMessages&) = delete;
    QuietMessages& operator=(const QuietMessages&) = delete;

private:
    hwp::HwpObject& hwp_;
};

// The endnote search: "Goto" with DialogResult `result` (31: the next
// reference in the body; 32: into the next endnote's text). Execute's answer.
bool goto_note(hwp::HwpObject& hwp, int result);

inline std::string to_std(const QString& text) { return text.toStdString(); }
inline QString to_q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace tovi::macro
