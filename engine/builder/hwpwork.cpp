#include "engine/builder/hwpwork.h"

#include <QDir>
#include <QTemporaryDir>

#include <filesystem>

#include "engine/services/core_state.h"
#include "engine/services/engine_settings.h"
#include "engine/services/sql_gateway.h"
#include "platform/log/process_log.h"

namespace tovi {

hwpwork::hwpwork(QObject* main_window_, const HwpJobOptions& o) : QThread(nullptr) {
    main_window = main_window_;
    행수 = o.행수;
    pdfid = o.pdfid;
    단 = o.단;
    fontz = o.fontz;
    시작페이지 = o.시작페이지;
    끝페이지 = o.끝페이지;
    미주1 = o.미주;
    page_width = page_width_for(o.용지크기, o.용지방향);
    용지크기 = o.용지크기;
    용지방향 = o.용지방향;
    h단 = o.h단;
    파일명 = o.파일명;
    se = o.se;
    수수 = o.수수;
    영수 = o.영수;
    글통 = o.글통;
    c8 = o.c8;
    기본글크 = o.기본글크;
    수1 = o.수1;
    수2 = o.수2;
    수3 = o.수3;
    한제 = o.한제;
    개요 = o.개요;
    작페 = o.작페;
    손글 = o.손글;
    미뒤 = o.미뒤;
    백실 = o.백실;
    이제 = o.이제;
    이해 = o.이해;
    이해d = o.이해d;
    수식글꼴 = o.수식글꼴;
    행렬정렬 = o.행렬정렬;
    띄 = o.띄;
    문간격 = o.sp;

    g_is_lite_mode = core::g_is_lite_mode();
    g_토비토비완료 = core::g_토비토비완료();

    자동실행 = o.자동실행;
    자동종료 = o.자동종료;
    oen = o.oen;
    if (!g_is_lite_mode) {
        그중 = o.그중;
        작업종류 = o.작업종류;
        rm = o.rm;
        test = o.test;
    }

    QTemporaryDir dir(QDir::tempPath() + "/tovitovinote_images_XXXXXX");
    if (!dir.isValid()) throw std::runtime_error("임시 폴더를 만들 수 없습니다: " + dir.errorString().toStdString());
    dir.setAutoRemove(false);
    temp_dir = dir.path().toStdString();

    if (g_is_lite_mode) _should_stop = false;

    경로 = std::string();
    try {
        // Bounded as a whole: the GUI thread waits for it.
        const auto rows = mysqll("SELECT `경로` FROM `태그토비토비노트작업목록` where `pdfid`=?", Json::array({pdfid}),
                                 settings::REQUEST_TIMEOUT() * 1000L);
        if (rows && rows->is_array() && !rows->empty()) {
            const auto& v = (*rows)[0].value("경로", Json());
            if (v.is_null()) 경로.reset();
            else if (v.is_string()) 경로 = v.get<std::string>();
            else 경로 = std::string();
        }
    } catch (...) {
        경로 = std::string();
    }
    user_chose_to_proceed = true;
}

hwpwork::~hwpwork() { cleanup_temp_dir(); }

void hwpwork::stop() {
    if (g_is_lite_mode) _should_stop = true;
    quit();
}

void hwpwork::cleanup_temp_dir() {
    try {
        if (!std::filesystem::exists(temp_dir)) {
            throw std::runtime_error("폴더가 없습니다: " + temp_dir);
        }
        std::filesystem::remove_all(temp_dir);
    } catch (const std::exception& e) {
        log::error(std::string("임시 디렉토리 삭제 중 오류 발생: ") + e.what());
    }
}

}  // namespace tovi
