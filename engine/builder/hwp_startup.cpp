/*
 * Creates the automation object in a loop that answers each known failure with a recovery and then
 * tries again. A damaged wrapper cache is repaired on the first attempt and leads to late-bound
 * creation on a later one. A missing registration is repaired once, with a notice sent beforehand,
 * while other errors go straight to the caller. Registration and the program search are reached
 * through functions passed in, for which the engine's own set is built here.
 */
#include "engine/builder/hwp_startup.h"

#include "engine/services/engine_settings.h"
#include "engine/services/hwp_register.h"
#include "platform/log/process_log.h"

namespace tovi::builder {

namespace fs = std::filesystem;

const char* const kRegistrationNotice =
    "한글 프로그램 COM 등록이 필요합니다. 자동 등록을 시도합니다...\n(관리자 권한 요청이 나타날 수 있습니다)";

namespace {

// Judges by the message text alone; one marker is enough, so either language or the bare number
// will match.
bool names_missing_registration(const std::string& text) {
    for (const char* marker : {"-2147221005", "잘못된 클래스 문자열", "Invalid class string"})
        if (text.find(marker) != std::string::npos) return true;
    return false;
}

// Best effort: standard exceptions are logged and swallowed, so the caller's next attempt goes
// ahead even if the folder could not be removed.
void repair_wrapper_cache(hwp::HwpFactory& factory, const std::optional<std::string>& user_profile) {
    try {
        if (!user_profile || user_profile->empty()) return;
        const fs::path dir = factory.wrapper_cache_dir(*user_profile);
        // With no folder there is nothing damaged to replace, so the rebuild is skipped too.
        if (!fs::exists(dir)) return;
        fs::remove_all(dir);
        log::warning("손상된 한글 형식 캐시 폴더를 삭제했습니다: " + dir.string());
        factory.rebuild_wrapper_cache();
    } catch (const std::exception& e) {
        log::error(std::string("한글 형식 캐시 정리 실패: ") + e.what());
    }
}

}  // namespace

Registration engine_registration() {
    return {[] { return try_register_hwp_com(); }, [] { return find_hwp_exe(); }, settings::COM_HELP_URL()};
}

std::string registration_guide(const std::optional<std::string>& exe, const std::string& help_address) {
    std::string guide =
        "한글 프로그램 COM 자동 등록에 실패했습니다.\n\n【 해결 방법 】\n\n① 한글(HWP) 프로그램을 한 번 실행했다 "
        "종료해 "
        "주세요.\n\n② 그래도 안 되면 아래 순서로 수동 등록해 주세요.\n   1) Windows 검색창에 'cmd' 입력\n   2) '관리자 "
        "권한으로 실행' 클릭\n   3) 아래 명령어 입력 후 Enter\n\n";
    // The path is put in quotes so that spaces in it survive the command line. An empty path is
    // treated like a missing one.
    if (exe && !exe->empty()) {
        guide += "      \"" + *exe + "\" -regserver\n\n";
    } else {
        guide +=
            "      (이 PC에서 한글 프로그램(Hwp.exe)을 찾지 못했습니다. 한글이 설치된 폴더의 Hwp.exe 경로를 "
            "따옴표로 묶어 입력하고 그 뒤에 -regserver 를 붙여 주세요.)\n\n";
    }
    guide += help_address;
    guide +=
        " 참고 (한글 버전에 따라 경로가 다를 수 있습니다)\n\n'③ 한글 2020 이하 버전은 '한글과컴퓨터 > 한컴 "
        "자동업데이트'로\n   최신 버전으로 업데이트 후 다시 시도해 주세요.\n\n④ 위 방법으로도 해결되지 않으면 오류 "
        "신고를 해주세요.";
    return guide;
}

std::unique_ptr<hwp::HwpObject> create_hwp_object(hwp::HwpFactory& factory, const Registration& registration,
                                                  const Notice& notice,
                                                  const std::optional<std::string>& user_profile) {
    // Can grow to 3, but only once: a cache failure on attempt 0 and a registration on attempt 1
    // leave room for attempt 2.
    int attempts = 2;
    bool com_registered = false;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        try {
            return factory.create_typed(hwp::kProgId);
        } catch (const hwp::WrapperCacheError& e) {
            // Only the very first attempt earns a repair. A cache error after a registration goes
            // directly to late-bound creation.
            if (attempt == 0) {
                log::warning(std::string("한글 형식 캐시 손상으로 객체 생성 실패, 캐시를 삭제하고 다시 시도합니다: ") +
                             e.what());
                repair_wrapper_cache(factory, user_profile);
                continue;
            }
            log::error(std::string("한글 객체 생성이 다시 실패하여 동적 생성을 시도합니다: ") + e.what());
            // An exception thrown here leaves the function, because the handler below belongs to
            // the same try and does not catch it.
            return factory.create_late_bound(hwp::kProgId);
        } catch (const std::exception& e) {
            const std::string text = e.what();
            // Rethrows with the original type. The flag stops a second registration when the first
            // reported success but creation still fails in the same way.
            if (!names_missing_registration(text) || com_registered) throw;
            log::warning("한글 COM 미등록 감지, 자동 등록 시도: " + text);
            notice("안내", kRegistrationNotice);
            const auto [ok, detail] = registration.try_register();
            if (!ok) {
                log::error("한글 COM 자동 등록 실패: " + detail);
                // The member gets the full guide first; the exception carries only the short
                // reason.
                notice("오류", registration_guide(registration.find_exe(), registration.help_address));
                throw StartupError("한글 프로그램 COM 등록 실패: " + detail);
            }
            log::info("한글 COM 등록 성공, 재시도합니다. (" + detail + ")");
            com_registered = true;
            try {
                factory.rebuild_wrapper_cache();
            } catch (...) {
                // The next creation shows whether the cache is usable.
            }
            // A registration is always followed by a creation attempt.
            if (attempt == attempts - 1) ++attempts;
        }
    }
    throw StartupError("HWP 객체 생성 실패");
}

}  // namespace tovi::builder
