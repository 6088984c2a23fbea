// The support screens for a look by eye, on a real display:
//   build/bin/support_demo report|update|selftest <folder>
// "report" shows the error-report page with three thumbnails, "update" the
// update failure dialog, "selftest" the self-test result box with one check
// failed. It runs until it is ended.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include "app/mainwin/load_steps.h"
#include "app/mainwin/session_state.h"
#include "app/mainwin/window.h"
#include "engine/services/files.h"
#include "tests/support/clients.h"

// Shows one support screen in a real window, with a demo session and offline clients, so that its
// look can be judged. The session is filled before the window is built. Each scene is set up by a
// timer that fires once app.exec() is running, after the window has been shown; the lambdas may
// refer to main's locals because main stays in exec() until the program ends. Without arguments it
// shows the report scene and writes its pictures to the current folder.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString scene = argc > 1 ? argv[1] : "report";
    const QString folder = argc > 2 ? argv[2] : ".";
    auto& s = tovi::app::session();
    s.id = "demo";
    s.emm = "demo@tovi.test";
    tovi::app::WindowClass window(nullptr, nullptr, tovi::test::offline_clients());
    window.resize(1200, 820);
    window.show();
    if (scene == "report") {
        QTimer::singleShot(300, &window, [&] {
            window.errr(0);
            window.update_image_thumbnails();
        });
        const QColor colours[] = {QColor("#4A90D9"), QColor("#F5C518"), QColor("#ff6b6b")};
        const char* names[] = {"오류화면_1.png", "screenshot_long_name.png", "표.png"};
        for (int i = 0; i < 3; ++i) {
            // Heights of 200, 260 and 320 at the same width give the thumbnails three different
            // proportions to fit.
            QImage picture(320, 200 + 60 * i, QImage::Format_RGB32);
            picture.fill(colours[i]);
            QPainter p(&picture);
            p.setPen(Qt::white);
            p.setFont(QFont("NanumGothic", 28));
            p.drawText(picture.rect(), Qt::AlignCenter, QString::number(i + 1));
            // The painter must be finished with the image before it is saved.
            p.end();
            const QString path = folder + "/" + QString::fromUtf8(names[i]);
            picture.save(path);
            window.selected_images << path;
        }
        window.update_image_thumbnails();
    } else if (scene == "update") {
        QTimer::singleShot(300, &window, [&] {
            window._show_update_failure_message("일반회원", QStringLiteral("Setup 파일 다운로드 실패"));
        });
    } else {
        // Any scene name other than report or update ends up here, not just selftest.
        QTimer::singleShot(300, &window, [&] {
            window.show_test_results(
                QStringLiteral("SFTP 연결: ✅ 성공 - SFTP 연결 및 다운로드 완료\n"
                               "HWP 실행: ❌ 실패 - HWP 테스트 타임아웃 (50초 초과)\n"
                               "DB 연결: ✅ 성공 - 데이터베이스 연결 정상\n"
                               "이메일 발송: ✅ 성공 - 테스트 메일이 발송되었습니다 (SMTP 또는 서버 "
                               "API 방식)"));
        });
    }
    return app.exec();
}
