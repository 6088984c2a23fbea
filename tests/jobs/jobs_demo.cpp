// The jobs area on the running stand-ins, for a look by eye: signs the demo
// member in, fills the upload page, shows the job table with a decoding
// bar, converts a ready demo job on the engine's conversion worker and
// shows the working page. After each step it touches <folder>/step-N and
// waits, so a screenshot can be taken:
//   DISPLAY=:97 build/bin/jobs_demo <folder>
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <cstdio>
#include <filesystem>

#include "app/mainwin/load_steps.h"
#include "app/mainwin/session_state.h"
#include "app/mainwin/window.h"
#include "engine/services/core_state.h"
#include "engine/services/engine_settings.h"
#include "engine/services/files.h"
#include "tests/support/clients.h"
#include "tests/support/pdf_fixtures.h"
#include "tests/support/shell_fakes.h"
#include "tests/support/standins.h"

namespace {

void wait(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

void step(const QString& folder, int n) {
    wait(1500);
    QFile f(folder + QStringLiteral("/step-%1").arg(n));
    f.open(QIODevice::WriteOnly);
    f.close();
    std::printf("step %d ready\n", n);
    std::fflush(stdout);
    wait(4000);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    const tovi::test::Standins* s = tovi::test::Standins::running();
    if (!s) {
        std::fprintf(stderr, "the stand-ins are not running (TOVI_STANDIN_ENV)\n");
        return 1;
    }
    s->reset();
    s->reseed();
    tovi::test::FakeSeams seams;  // boxes answered at once, nothing opened for real
    tovi::settings::Constants c = tovi::test::standin_settings(*s);
    c.MATHPI = s->var("TOVI_WEB_HOST") + "/pages/";
    const tovi::Clients clients = tovi::Clients::from_settings(c, s->var("TOVI_STANDIN_CA"), tovi::data_folder());

    auto& st = tovi::app::session();
    st.토비토비완료 = folder;
    st.토비토비유틸 = folder;
    tovi::app::WindowClass window(nullptr, nullptr, clients, seams.window());
    window.resize(1280, 900);
    window.show();
    window.lazy_initialize();
    wait(500);
    // Sign-in as a member does it.
    window.w<QLineEdit>(QStringLiteral("login_2"))->setText(QStringLiteral("demo"));
    window.w<QLineEdit>(QStringLiteral("pw"))->setText(QStringLiteral("demo1234"));
    window.loginb();
    st.FTPUR = QString::fromStdString(s->var("TOVI_WEB_HOST"));
    st.SITE_URL = QStringLiteral("https://") + st.FTPUR;
    st.토비토비완료 = folder;
    tovi::core::set_tovi_path(folder.toStdString());
    wait(2000);

    // 1. The upload page with three files and a range notice.
    auto* stack = window.w<QStackedWidget>(QStringLiteral("stackedWidget"));
    stack->setCurrentIndex(1);
    QStringList files;
    const std::pair<const char*, int> pdfs[] = {{"3월 모의고사.pdf", 10}, {"단원평가.pdf", 4}, {"기출문제.pdf", 6}};
    for (const auto& [name, pages] : pdfs) {
        const std::string path = (std::filesystem::path(folder.toStdString()) / name).string();
        tovi::test::write_pdf(path, std::vector<tovi::test::PageBox>(static_cast<size_t>(pages)));
        files << QString::fromStdString(path);
    }
    window.jobs().add_upload_files(files, false);
    window.w<QTableWidget>(QStringLiteral("tableWidget_5"))->item(0, 3)->setText(QStringLiteral("5-20"));
    step(folder, 1);

    // 2. The job table with a decoding bar and a conversion under way.
    window.pdfup_set(1);
    stack->setCurrentIndex(2);
    window.tablere(st.id, st.고유번호, 0, 0);
    auto* table = window.w<QTableWidget>(QStringLiteral("tableWidget"));
    table->clearSelection();
    for (int r = 0; r < table->rowCount(); ++r)
        if (table->item(r, 8) && table->item(r, 8)->text() == QStringLiteral("3")) table->selectRow(r);
    // The OCR service holds the job's result, as it does for a job it has read.
    std::filesystem::copy_file(std::filesystem::path(s->var("TOVI_WEB_ROOT")) / "json" / "demo-result-0003.json",
                               std::filesystem::path(s->var("TOVI_OCR_RESULTS")) / "demo-result-0003.lines.mmd.json",
                               std::filesystem::copy_options::overwrite_existing);
    window.hwps();
    for (int i = 0; i < 600 && tovi::app::session().threadhwp; ++i) wait(100);
    wait(500);
    stack->setCurrentIndex(2);
    window.pring(QStringLiteral("6"), 45);
    step(folder, 2);

    // 3. The working page with the conversion's result.
    stack->setCurrentIndex(3);
    step(folder, 3);
    for (const auto& b : seams.boxes->shown)
        std::printf("box: %s / %s\n", b.title.toUtf8().constData(), b.text.toUtf8().constData());
    std::printf("saved documents:\n");
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder.toStdString()))
        if (e.path().extension() == ".hwp") std::printf("  %s\n", e.path().c_str());
    return 0;
}
