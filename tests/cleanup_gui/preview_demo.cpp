// Screenshots of the three previews on the synthetic scan, for a look by eye:
//   TOVI_STANDIN_ENV=standins/run/env.sh xvfb-run -a build/bin/cleanup_preview_demo <folder>
// The handwriting preview takes its blocks from the vision stand-in when the
// stand-ins run (printed paragraphs at high confidence, the pencil note low),
// else from the local search.

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QPushButton>
#include <QSlider>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextEdit>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <string>

#include "app/cleanup_gui/cleanup_tab.h"
#include "app/cleanup_gui/handwriting_dialog.h"
#include "app/cleanup_gui/interactive_canvas.h"
#include "app/cleanup_gui/message_boxes.h"
#include "app/cleanup_gui/threshold_dialogs.h"
#include "tests/support/standins.h"
#include "tests/support/synthetic_page.h"

using namespace tovi::cleanup;
using Json = nlohmann::json;

namespace {

// Turns a rectangle into its two opposite corners: x 100 with width 1060 gives 100 and 1160.
Json block(cv::Rect r, double confidence) {
    return {{"boundingBox", {{"vertices", {{{"x", r.x}, {"y", r.y}}, {{"x", r.x + r.width}, {"y", r.y + r.height}}}}}},
            {"paragraphs", {{{"words", {{{"confidence", confidence}}}}}}}};
}

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Prints the text and returns at once, where a modal box would stop an unattended run until
// someone clicked it. Parent and title are dropped.
struct NoBoxes : MessageBoxes {
    void warning(QWidget*, const QString&, const QString& t) override { std::printf("box: %s\n", qPrintable(t)); }
    void critical(QWidget*, const QString&, const QString& t) override { std::printf("box: %s\n", qPrintable(t)); }
    void information(QWidget*, const QString&, const QString& t) override { std::printf("box: %s\n", qPrintable(t)); }
};

// The widget has to be shown and its events handled before the grab, so that layout and painting
// have settled. A picture that can't be written, for instance because the folder does not exist,
// is reported as FAILED and the run goes on.
void save(QWidget& dlg, const std::string& folder, const char* name) {
    dlg.show();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    const std::string path = folder + "/" + name;
    std::printf("%s: %s\n", path.c_str(), dlg.grab().save(QString::fromStdString(path)) ? "written" : "FAILED");
}

}  // namespace

int main(int argc, char** argv) {
    // Qt needs the application object before the first widget, so this stays ahead of the dialogs
    // and the panel.
    QApplication app(argc, argv);
    const std::string folder = argc > 1 ? argv[1] : ".";
    tovi::test::SyntheticLayout layout;
    // Also fills `layout`, whose handwriting rectangle is used further down for the low-confidence
    // block.
    const cv::Mat page = tovi::test::synthetic_scan_page(1240, 1754, &layout);
    // Each call builds a new list for one dialog, with the same scan standing in as pages 0 and 1.
    const auto pages = [&] { return PreviewPages({{page, 0}, {page, 1}}); };
    CleanupOwner owner;
    // With a map present the dialogs write their turns into the owner; without it a turn would
    // stay inside the dialog that made it.
    owner.rotation_angles.emplace();

    {
        ShadingRemovalDialog dlg(pages(), "음영 제거 설정", &owner);
        dlg.slider()->setValue(200);
        save(dlg, folder, "shading.png");
    }
    {
        RedRemovalDialog dlg(pages(), "빨강색 제거 설정", &owner);
        save(dlg, folder, "red.png");
        // Turns page index 1 only. The turn goes into the owner's rotation map at once, without
        // completing the dialog, and so is still there for the handwriting preview and the tab's
        // run.
        dlg.show_next_image();
        dlg.rotate_cw();
        save(dlg, folder, "red_page2_turned.png");
    }

    BlockDetector detector;
    if (const auto* s = tovi::test::Standins::running()) {
        Json blocks = Json::array();
        // The paragraphs start 400 px apart and are 290 px high: y 190 to 480, 590 to 880 and 990
        // to 1280, at confidence 0.96, 0.95 and 0.94.
        for (int para = 0; para < 3; ++para)
            blocks.push_back(block(cv::Rect(100, 190 + para * 400, 1060, 290), 0.96 - para * 0.01));
        blocks.push_back(block(layout.handwriting, 0.32));
        // Set before the handwriting dialog opens, since the dialog asks for its blocks while it
        // is being built. The same reply serves both pages.
        s->control("POST", "/vision/reply",
                   {{"reply", {{"responses", {{{"fullTextAnnotation", {{"pages", {{{"blocks", blocks}}}}}}}}}}}});
        const Json key = {{"type", "service_account"},
                          {"client_email", s->var("TOVI_VISION_CLIENT_EMAIL")},
                          {"private_key", read_all(s->var("TOVI_VISION_KEY"))},
                          {"token_uri", s->var("TOVI_VISION_TOKEN_URL")}};
        VisionSettings settings = vision_settings(key.dump(), s->var("TOVI_VISION_URL"));
        settings.ca_bundle = s->var("TOVI_STANDIN_CA");
        detector = vision_detector(settings);
    }
    {
        HandwritingRemovalDialog dlg(pages(), "손글씨 제거 설정", &owner, detector);
        save(dlg, folder, "handwriting.png");
    }

    // A run through the tab's controller on a plain panel of the tab's
    // controls (the main window's form is not part of this library).
    QWidget panel;
    panel.resize(900, 600);
    // The layout makes `panel` the parent of the widgets added to it, so the bare `new`s below are
    // freed with the panel. The model is not owned by the table and lives on the stack.
    auto* grid = new QGridLayout(&panel);
    auto* table = new QTableView;
    QStandardItemModel model;
    model.setHorizontalHeaderLabels({"파일명", "경로"});
    table->setModel(&model);
    auto* start = new QPushButton("파일 처리 시작");
    auto* b17 = new QPushButton("음영 설정");
    auto* b18 = new QPushButton("빨강 설정");
    auto* b19 = new QPushButton("손글씨 설정");
    auto* c24 = new QCheckBox("음영 제거");
    auto* c25 = new QCheckBox("빨간색 제거");
    auto* c26 = new QCheckBox("손글씨 제거");
    auto* c27 = new QCheckBox("통합 PDF");
    auto* log = new QTextEdit;
    grid->addWidget(table, 0, 0, 1, 4);
    QWidget* row[] = {c24, c25, c26, c27, b17, b18, b19, start};
    // Four controls to a row, starting at grid row 1: the check boxes fill row 1 and the buttons
    // row 2. For i = 5, b18 goes to row 2, column 1.
    for (int i = 0; i < 8; ++i) grid->addWidget(row[i], 1 + i / 4, i % 4);
    grid->addWidget(log, 3, 0, 1, 4);
    NoBoxes boxes;
    // Filled by position, so the order here has to follow the order of the struct's fields.
    CleanupTabControls c{table, start, b17, b18, b19, c24, c25, c26, c27, log};
    CleanupTabSeams seams;
    // The tab gets a bare pointer, and the lambda below captures `folder` by reference; both
    // objects are declared before the tab and so outlive it.
    seams.boxes = &boxes;
    seams.worker_context = [&] {
        WorkerContext w;
        w.utility_folder = QString::fromStdString(folder);
        return w;
    };
    CleanupTab tab(c, seams);
    // Writes the scan out twice as real input files and lists them with the name in column 0 and
    // the path in column 1, as the headers say.
    for (const char* name : {"scan_1.png", "scan_2.png"}) {
        const std::string path = folder + "/" + name;
        cv::imwrite(path, page);
        model.appendRow({new QStandardItem(name), new QStandardItem(QString::fromStdString(path))});
    }
    // Hands over the dialogs' records before the start, so the run sees the turn made in the red
    // preview.
    tab.records() = owner;
    // c26 is left off, so handwriting removal is not asked for in this run.
    c24->setChecked(true);
    c25->setChecked(true);
    c27->setChecked(true);
    tab.start_file_processing();
    // The loop keeps handling events, up to 50 ms a pass, until the tab no longer has a worker.
    // After 60 seconds it gives up, and the picture shows whatever the panel holds by then.
    QElapsedTimer clock;
    clock.start();
    while (tab.file_process_worker() && clock.elapsed() < 60000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    save(panel, folder, "run.png");
    return 0;
}
