// A screenshot of tab 1 after a run, for a look by eye:
//   xvfb-run -a build/bin/cleanup_tab_demo <folder>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QImage>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <cstdio>

#include "app/mainwin/load_steps.h"
#include "app/mainwin/session_state.h"
#include "app/mainwin/window.h"
#include "engine/services/files.h"
#include "tests/support/shell_fakes.h"
#include "tests/support/synthetic_page.h"

// Lays out the whole picture in one pass: fake seams first, then the session folder, the window
// with its late set-up, three generated scans in the table, a run, and the grab into tab.png. The
// session folder is set before the window exists, so no step of the window can see an older value.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? argv[1] : ".";
    tovi::test::FakeSeams seams;
    tovi::app::session().토비토비유틸 = folder;
    tovi::app::WindowClass window;
    window.lazy_initialize();
    auto* tabs = window.w<QTabWidget>("tabWidget");
    auto* stack = window.w<QStackedWidget>("stackedWidget");
    for (QWidget* p = tabs; p; p = p->parentWidget())
        if (p->parentWidget() && p->parentWidget()->parentWidget() == stack) stack->setCurrentWidget(p);
    tabs->setTabVisible(1, true);
    tabs->setCurrentIndex(1);

    QStandardItemModel model;
    model.setHorizontalHeaderLabels({"파일명", "경로"});
    for (const char* name : {"scan_1.png", "scan_2.png", "scan_3.png"}) {
        QImage page(620, 877, QImage::Format_RGB888);
        const cv::Mat bgr = tovi::test::synthetic_scan_page(620, 877);
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                // OpenCV indexes by row and then column and keeps a pixel as blue, green, red.
                // Hence y comes before x here, and channels 2, 1, 0 are handed to QColor as red,
                // green, blue.
                const auto& p = bgr.at<cv::Vec3b>(y, x);
                page.setPixelColor(x, y, QColor(p[2], p[1], p[0]));
            }
        const QString path = folder + "/" + name;
        page.save(path);
        model.appendRow({new QStandardItem(name), new QStandardItem(path)});
    }
    auto* table = window.w<QTableView>("tableutil");
    table->setModel(&model);
    table->setColumnWidth(0, 200);
    table->setColumnWidth(1, 300);
    window.w<QCheckBox>("checkBox_24")->setChecked(true);
    window.w<QCheckBox>("checkBox_25")->setChecked(true);
    window.resize(1200, 820);
    window.show();
    window.w<QPushButton>("pushButton_5")->click();
    // The worker needs the event loop to report its end, so the wait spins it in 50 ms turns and
    // gives up after 60000 ms. The further 200 ms lets the last updates reach the widgets before
    // the grab.
    QElapsedTimer clock;
    clock.start();
    while (window.file_process_worker && clock.elapsed() < 60000) tovi::test::spin(50);
    tovi::test::spin(200);
    const QString out = folder + "/tab.png";
    std::printf("%s: %s\n", qPrintable(out), window.grab().save(out) ? "written" : "FAILED");
    for (const auto& b : seams.boxes->shown) std::printf("box %s: %s\n", qPrintable(b.title), qPrintable(b.text));
    // The model is a local declared after the window, so it is destroyed first. Detaching it here
    // keeps the table from outliving the model it shows.
    table->setModel(nullptr);
    return 0;
}
