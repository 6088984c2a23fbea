// The macro tab for a look by eye, on the real boxes and dialogs:
//   DISPLAY=:92 build/bin/macro_tab_demo <folder> [files|document|edit|explanation|outline|run|run-explanation]
// Signs in the stand-ins' demo member (when TOVI_STANDIN_ENV names their
// env file), writes demo documents into <folder> when they are missing,
// lists them on the tab and shows the page asked for; "run" starts the
// document mode, "run-explanation" the explanation mode. The per-user values
// stay in the store named by TOVI_REGISTRY_FILE, so settings made here are
// there at the next start.
#include <QAbstractButton>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>
#include <optional>

#include "app/mainwin/load_steps.h"
#include "app/mainwin/session_state.h"
#include "app/mainwin/window.h"
#include "engine/services/files.h"
#include "tests/shell/macro_documents.h"
#include "tests/support/clients.h"
#include "tests/support/standins.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString folder = QFileInfo(argc > 1 ? argv[1] : ".").absoluteFilePath();
    const QString what = argc > 2 ? argv[2] : "files";
    QDir().mkpath(folder);

    const QString problems_a = folder + "/문제_1단원.hwp", problems_b = folder + "/문제_2단원.hwp";
    const QString problem = folder + "/해설용_문제.hwp", explanation = folder + "/해설.hwp";
    if (!QFileInfo::exists(problems_a)) tovi::test::write_problem_document(problems_a, 5);
    if (!QFileInfo::exists(problems_b)) tovi::test::write_problem_document(problems_b, 3);
    if (!QFileInfo::exists(problem)) tovi::test::write_problem_document(problem, 4);
    if (!QFileInfo::exists(explanation)) tovi::test::write_explanation_document(explanation, 4);

    tovi::app::SessionState& s = tovi::app::session();
    s.id = "demo";
    s.고유번호 = 1001;
    s.할인종료 = QDate::currentDate().addDays(30).toString(Qt::ISODate);
    const tovi::test::Standins* standins = tovi::test::Standins::running();
    tovi::app::WindowClass window(nullptr, nullptr,
                                  standins ? tovi::test::standin_clients(*standins) : tovi::test::offline_clients());
    window.lazy_initialize();
    window.w<QLabel>("label_6")->setText("demo님은 [토비토비멤버]회원입니다.");
    auto* tabs = window.w<QTabWidget>("tabWidget");
    auto* stack = window.w<QStackedWidget>("stackedWidget");
    for (QWidget* p = tabs; p; p = p->parentWidget())
        if (p->parentWidget() && p->parentWidget()->parentWidget() == stack) stack->setCurrentWidget(p);
    tabs->setTabVisible(2, true);
    window.resize(1200, 860);
    window.show();
    tabs->setCurrentIndex(2);
    window.w<QListWidget>("listWidget_2")->addItems({problems_a, problems_b});
    window.w<QListWidget>("listWidget_3")->addItem(problem);
    window.w<QListWidget>("listWidget_4")->addItem(explanation);

    QTimer::singleShot(300, &window, [&] {
        const auto click = [&](const char* name) { window.w<QAbstractButton>(name)->click(); };
        if (what == "document" || what == "edit") click("commandLinkButton_37");
        // A member's edit: stored at once, shown again at the next start.
        if (what == "edit") click("checkBox_37");
        if (what == "explanation") click("commandLinkButton_45");
        if (what == "outline") click("pushButton_21");
        if (what == "run") click("commandLinkButton_7");
        if (what == "run-explanation") click("commandLinkButton_31");
    });
    std::printf("macro tab demo: %s, documents in %s\n", qPrintable(what), qPrintable(folder));
    std::fflush(stdout);
    return app.exec();
}
