// Opening a document in a new automation object, the check that it can be
// saved, and saving it with the backup copy taken first.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "app/macro/MacroProcessThread.h"
#include "app/macro/backup_copy.h"
#include "app/macro/steps.h"
#include "platform/env/environment.h"

namespace tovi::macro {

namespace fs = std::filesystem;

namespace {

// hwpopen turns away only refused, so a read-only file can still be opened; check_savable asks for
// free.
enum class Access { free, read_only, refused };

// Opens the file for appending (never creating it) and closes it at once;
// when that is refused, for reading. A file the member has open elsewhere
// refuses both.
Access probe_access(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return Access::free;
    }
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return Access::read_only;
    }
    return Access::refused;
}

// The old folder goes before the cache is rebuilt. Without a user profile only the rebuild is
// done, and the error code keeps a failed removal from stopping it.
void remove_wrapper_cache(hwp::HwpFactory& factory) {
    try {
        if (const auto profile = env::user_profile()) {
            std::error_code ec;
            const fs::path dir = factory.wrapper_cache_dir(profile->string());
            if (fs::exists(dir, ec)) fs::remove_all(dir, ec);
        }
        factory.rebuild_wrapper_cache();
    } catch (...) {
        // A failed repair still leaves the second attempt to try.
    }
}

}  // namespace

// Each failure is announced with macro_err before null is returned, so callers need only test the
// pointer.
std::unique_ptr<hwp::HwpObject> MacroProcessThread::hwpopen(const QString& path) {
    const std::string file = to_std(path);
    std::error_code ec;
    if (!fs::is_regular_file(fs::path(file), ec)) {
        emit macro_err(QStringLiteral("열기 오류"), path + QStringLiteral("파일을 찾을 수 없습니다."), QString());
        return nullptr;
    }
    if (probe_access(file) == Access::refused) {
        emit macro_err(QStringLiteral("열기 오류"),
                       path + QStringLiteral("파일이 이미 열려 있습니다. 파일을 닫고 다시 시도해주세요."), QString());
        return nullptr;
    }

    std::unique_ptr<hwp::HwpObject> hwp;
    try {
        try {
            // The first attempt may fail quietly. A cache error has the cache rebuilt and other
            // automation errors just lead to a second try. If the cache fails again the object is
            // made late bound, while a different error then reaches the outer catch and is
            // reported.
            hwp = factory_.create_typed(hwp::kProgId);
        } catch (const hwp::WrapperCacheError&) {
            remove_wrapper_cache(factory_);
        } catch (const hwp::HwpError&) {
        }
        if (!hwp) {
            try {
                hwp = factory_.create_typed(hwp::kProgId);
            } catch (const hwp::WrapperCacheError&) {
                hwp = factory_.create_late_bound(hwp::kProgId);
            }
        }
    } catch (const std::exception& e) {
        emit macro_err(QStringLiteral("한글 실행 오류"),
                       QStringLiteral("한글 프로그램 실행 중 오류가 발생했습니다: ") + to_q(e.what()), QString());
        return nullptr;
    }
    // Covers a factory that returns nothing without throwing.
    if (!hwp) {
        emit macro_err(QStringLiteral("한글 실행 오류"), QStringLiteral("HWP 객체 생성 실패"), QString());
        return nullptr;
    }

    try {
        // Registered before Open, so that opening does not stop at the program's question about
        // file access.
        hwp->RegisterModule("FilePathCheckDLL", "FilePathCheckerModule");
        if (!hwp->Open(file, "HWP", "versionwarning:false")) {
            throw hwp::HwpError("문서를 열 수 없습니다");
        }
        hwp->SetMessageBoxMode(1);
        hwp->XHwpWindows().Item(0).SetVisible(true);
    } catch (const std::exception& e) {
        emit macro_err(QStringLiteral("한글 열기 오류"),
                       path + QStringLiteral("파일 열기 중 오류가 발생했습니다: ") + to_q(e.what()), QString());
        // The object made above is released on this return.
        return nullptr;
    }
    return hwp;
}

void MacroProcessThread::check_savable(const hwp::HwpObject& hwp, const QString& path) {
    const std::string file = to_std(path);
    // Probed afresh, since the file may have changed since it was opened. This reports by
    // throwing, unlike hwpopen, and is meant to run before work that ends in a save.
    if (probe_access(file) != Access::free) throw hwp::HwpError("읽기 전용 파일이라 저장할 수 없음: " + file);
    if (const std::string refusal = hwp.save_refusal(); !refusal.empty()) throw hwp::HwpError(refusal + ": " + file);
}

void MacroProcessThread::save_member_document(hwp::HwpObject& hwp, const QString& path) {
    const std::string file = to_std(path);
    // True only for the first save of this path, so later saves make no copy and the backup keeps
    // the document as it was before the macros. The path's text is the key.
    if (backed_up_.insert(file).second) {
        try {
            backup_copy(fs::path(file));
        } catch (...) {
            // The path is taken out again, so a later save tries the copy once more. Throwing on
            // also keeps this save from happening without a backup.
            backed_up_.erase(file);
            throw;
        }
    }
    // A save that merely returns false becomes an error too, so callers cannot miss it.
    if (!hwp.Save()) throw hwp::HwpError("문서를 저장하지 못했습니다: " + file);
}

}  // namespace tovi::macro
