// The clean-up tab's controller on real widgets: buttons, launchers, clear
// and moves with the records, the counter statements, the start block, the
// log's 50 lines and a run of the worker to its outcome.
#include "app/cleanup_gui/cleanup_tab.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextEdit>

#include "app/cleanup_gui/message_boxes.h"
#include "app/cleanup_gui/preview_dialog.h"
#include "app/cleanup_gui/threshold_dialogs.h"
#include "platform/log/process_log.h"
#include "tests/support/pdf_fixtures.h"
#include "tests/support/test_env.h"

using namespace tovi::cleanup;
using tovi::Json;

namespace {

// Stands in for the modal boxes, which would wait for a user. The tests that run the worker also
// use the first recorded entry as the sign that the run has ended.
struct RecordedBoxes : MessageBoxes {
    QStringList shown;  // "kind|title|text"
    void warning(QWidget*, const QString& t, const QString& x) override { shown << "warning|" + t + "|" + x; }
    void critical(QWidget*, const QString& t, const QString& x) override { shown << "critical|" + t + "|" + x; }
    void information(QWidget*, const QString& t, const QString& x) override { shown << "information|" + t + "|" + x; }
};

// Builds the controller on real widgets and replaces its outside contacts (boxes, database,
// member, worker folder, dialog execution) with members that a test can set and inspect. The seams
// capture `this`, so a Tab must stay where it was built.
struct Tab {
    QTableView table;
    QStandardItemModel model;
    QPushButton start{"파일 처리 시작"}, shading, red, handwriting;
    QCheckBox box24, box25, box26, box27;
    QTextEdit log;
    RecordedBoxes boxes;
    std::vector<std::pair<std::string, Json>> statements;
    // The answer to the counter's SELECT. An empty optional plays a gateway that gives no answer,
    // and an empty array a member without a row.
    std::optional<Json> counter_rows = Json::array({{{"유틸", 4}}});
    // Takes the place of running the dialog modally: the function gets the finished dialog, drives
    // its slots and must end it itself. By default it confirms at once.
    std::function<void(PreviewDialog&)> run_dialog = [](PreviewDialog& d) { d.complete_removal(); };
    tovi::test::TempDir utility;
    // Declared last, so it is destroyed first, while the widgets, boxes and statements that its
    // controls and seams point to still exist.
    std::unique_ptr<CleanupTab> tab;

    explicit Tab(bool with_handwriting_box = true) {
        model.setHorizontalHeaderLabels({"파일명", "경로"});
        table.setModel(&model);
        CleanupTabControls c;
        c.tableutil = &table;
        c.pushButton_5 = &start;
        c.pushButton_17 = &shading;
        c.pushButton_18 = &red;
        c.pushButton_19 = &handwriting;
        c.checkBox_24 = &box24;
        c.checkBox_25 = &box25;
        // A null pointer plays a form that lacks this box; the controller has to cope with it.
        c.checkBox_26 = with_handwriting_box ? &box26 : nullptr;
        c.checkBox_27 = &box27;
        c.textEdit_3 = &log;
        CleanupTabSeams seams;
        seams.boxes = &boxes;
        seams.query = [this](const std::string& sql, const Json& params) -> std::optional<Json> {
            // Each statement is recorded before it is answered, so a failed read shows up in the
            // list as well. Statements other than SELECT get an empty array, which stands for
            // success without rows.
            statements.emplace_back(sql, params);
            return sql.rfind("SELECT", 0) == 0 ? counter_rows : std::optional<Json>(Json::array());
        };
        seams.member = [] { return QPair<QString, long long>("demo", 7); };
        seams.worker_context = [this] {
            WorkerContext w;
            w.utility_folder = QString::fromStdString(utility.path().string());
            return w;
        };
        // Calls the member at the time of use instead of copying it, so a test can swap
        // `run_dialog` after construction and even between two launches.
        seams.run_dialog = [this](PreviewDialog& d) { run_dialog(d); };
        tab = std::make_unique<CleanupTab>(c, seams);
        // As the window wires them.
        for (QCheckBox* box : {&box24, &box25, &box26})
            QObject::connect(box, &QCheckBox::stateChanged, tab.get(), &CleanupTab::update_settings_button_state);
    }
    // Fills the row in the order of the headers, name then full path. The file itself need not
    // exist for this.
    void add(const std::string& path) {
        const QString p = QString::fromStdString(path);
        model.appendRow({new QStandardItem(QFileInfo(p).fileName()), new QStandardItem(p)});
    }
    QStringList column(int col) const {
        QStringList out;
        for (int r = 0; r < model.rowCount(); ++r) out << model.index(r, col).data().toString();
        return out;
    }
};

// The suffix of `name` picks the file format on saving. The default size is wider than tall, so a
// quarter turn can be recognised from the sizes alone.
std::string picture(const tovi::test::TempDir& dir, const std::string& name, int w = 120, int h = 90) {
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(Qt::white);
    const std::string path = (dir.path() / name).string();
    img.save(QString::fromStdString(path));
    return path;
}

std::string two_page_pdf(const tovi::test::TempDir& dir) {
    const std::string path = (dir.path() / "two.pdf").string();
    tovi::test::write_test_pdf(path, {{595, 842}, {595, 842}});
    return path;
}

}  // namespace

TEST(CleanupTab, SettingsButtonsFollowTheirBoxes) {
    Tab t(false);
    // The boxes are connected only after the controller is built and none has changed yet, so this
    // first state must come from the constructor.
    EXPECT_FALSE(t.red.isEnabled());
    EXPECT_EQ(t.red.styleSheet(), "background-color: #cccccc; color: gray; font-weight: bold;");
    t.box25.setChecked(true);
    EXPECT_TRUE(t.red.isEnabled());
    EXPECT_EQ(t.red.styleSheet(), "background-color: #4CAF50; color: white; font-weight: bold;");
    t.box25.setChecked(false);
    EXPECT_FALSE(t.red.isEnabled());
    EXPECT_FALSE(t.handwriting.isEnabled());  // its box is missing: unticked
}

// The use is counted before the list is checked, so even a start that ends in the empty-list
// warning writes the counter. 4 becomes 5 and null counts as 0, giving 1. Without a readable row
// there is no UPDATE, only a log line, and the start still goes on to the warning.
TEST(CleanupTab, EveryStartCountsThenAnEmptyListWarns) {
    struct Case {
        std::optional<Json> rows;
        std::optional<long long> written;
    };
    const std::vector<Case> cases = {
        {Json::array({{{"유틸", 4}}}), 5},
        {Json::array({{{"유틸", nullptr}}}), 1},  // a first run
        {Json::array(), std::nullopt},            // no row: not counted
        {std::nullopt, std::nullopt},             // gateway down: not counted
    };
    for (const Case& c : cases) {
        Tab t;
        t.counter_rows = c.rows;
        tovi::log::Capture log;
        t.tab->start_file_processing();
        // The statements are indexed below, so a missing one must end the test here rather than
        // read past the end.
        ASSERT_GE(t.statements.size(), 1u);
        EXPECT_EQ(t.statements[0].first, "SELECT 유틸 FROM 태그토비토비노트회원 WHERE id = ? AND 회원고유번호 = ?");
        EXPECT_EQ(t.statements[0].second, Json::array({"demo", 7}));
        if (c.written) {
            ASSERT_EQ(t.statements.size(), 2u);
            EXPECT_EQ(t.statements[1].first, "UPDATE 태그토비토비노트회원 SET 유틸 = ? WHERE id = ?");
            EXPECT_EQ(t.statements[1].second, Json::array({*c.written, "demo"}));
        } else {
            EXPECT_EQ(t.statements.size(), 1u);
            EXPECT_TRUE(log.contains("유틸 사용 횟수를 읽을 수 없어")) << log.text();
        }
        EXPECT_EQ(t.boxes.shown, QStringList{"warning|경고|처리할 파일이 없습니다."});
        EXPECT_EQ(t.tab->file_process_worker(), nullptr);
    }
}

TEST(CleanupTab, LaunchersNumberPagesOverFilesAndWarnWithoutPages) {
    tovi::test::TempDir dir;
    {
        Tab t;
        t.tab->show_shading_settings_dialog();
        EXPECT_EQ(t.boxes.shown, QStringList{"warning|경고|처리할 파일이 없습니다."});
        // The temporary stream is closed at the end of the statement, so the broken PDF is on disk
        // before the dialog tries to load it. It is listed but yields no page, which brings a
        // different warning from the one for an empty list.
        std::ofstream((dir.path() / "bad.pdf").string()) << "x";
        t.add((dir.path() / "bad.pdf").string());
        t.tab->show_red_settings_dialog();
        EXPECT_EQ(t.boxes.shown.last(), "warning|경고|이미지를 로드할 수 없습니다.");
    }
    Tab t;
    t.add(two_page_pdf(dir));
    t.add(picture(dir, "scan.png"));
    int pages = 0;
    // Pages are numbered across the list: the PDF has 0 and 1, the picture 2. Two steps forward
    // reach the picture, and the turn must be stored under 2, not under a number within its file.
    t.run_dialog = [&](PreviewDialog& d) {
        pages = d.page_count();
        d.show_next_image();
        d.show_next_image();
        d.rotate_cw();
        d.complete_removal();
    };
    tovi::log::Capture log;
    t.tab->show_shading_settings_dialog();
    EXPECT_EQ(pages, 3);
    // One clockwise quarter turn is stored as 270, so the recorded angle runs counter-clockwise.
    EXPECT_EQ(*t.tab->records().rotation_angles, (RotationAngles{{2, 270}}));
    // The threshold was never moved, so the confirmed record holds no page entries, only the
    // default.
    EXPECT_TRUE(log.contains("음영 제거 설정 완료: {'page_intensities': {}, 'default_intensity': 210}")) << log.text();

    // Cancelling must leave the record unset. Confirming the same untouched dialog does create
    // one, although no page has a selection.
    t.run_dialog = [](PreviewDialog& d) { d.cancel_removal(); };
    t.tab->show_handwriting_settings_dialog();
    EXPECT_FALSE(t.tab->records().handwriting_config);
    t.run_dialog = [](PreviewDialog& d) { d.complete_removal(); };
    t.tab->show_handwriting_settings_dialog();
    EXPECT_TRUE(log.contains("손글씨 제거 설정 완료: 0개 페이지 선택 상태")) << log.text();
}

TEST(CleanupTab, ClearDropsEveryRecordIncludingTurns) {
    Tab t;
    t.add("/tmp/a.png");
    // All four records are filled first, so one that the clearing forgot would still be set below.
    t.tab->records() = {ShadingConfig{}, RedConfig{}, HandwritingConfig{}, RotationAngles{{0, 90}}};
    tovi::log::Capture log;
    t.tab->clear_tableutil();
    EXPECT_EQ(t.model.rowCount(), 0);
    const CleanupOwner& r = t.tab->records();
    EXPECT_FALSE(r.shading_config || r.red_config || r.handwriting_config || r.rotation_angles);
    EXPECT_TRUE(log.contains("파일 목록 및 모든 설정값 초기화 완료"));
    EXPECT_EQ(t.log.toPlainText(), "파일 목록이 초기화되었습니다.");
}

TEST(CleanupTab, MovingARowKeepsSettingsOnTheirPages) {
    tovi::test::TempDir dir;
    Tab t;
    const std::string pdf = two_page_pdf(dir);
    const std::string png = picture(dir, "scan.png");
    t.add(pdf);
    t.add(png);
    // No cell is current yet, so there is no row to move and the member is warned.
    t.tab->move_tableutil_row_up();
    EXPECT_EQ(t.boxes.shown, QStringList{"warning|경고|이동할 행을 선택해주세요."});

    CleanupOwner& r = t.tab->records();
    // The PDF holds pages 0 and 1 and the picture page 2. Page 5 belongs to no listed file and
    // serves to show that such entries are left alone.
    r.rotation_angles = RotationAngles{{0, 90}, {2, 180}, {5, 270}};
    r.shading_config = ShadingConfig{{{1, 150}}, 200};
    HandwritingConfig h;
    h.removal_states = {{2, {3}}};
    h.page_image_sizes = {{0, {1754, 1240}}, {2, {90, 120}}};
    r.handwriting_config = h;

    // Any cell of the row will do as the current one; after the move the selection follows the row
    // and sits in column 0.
    t.table.setCurrentIndex(t.model.index(0, 1));
    t.tab->move_tableutil_row_down();
    EXPECT_EQ(t.column(1), QStringList({QString::fromStdString(png), QString::fromStdString(pdf)}));
    EXPECT_EQ(t.column(0), QStringList({"scan.png", "two.pdf"}));
    EXPECT_EQ(t.table.currentIndex(), t.model.index(1, 0));
    // The picture is now page 0, the PDF's pages 1 and 2; pages after both stay.
    EXPECT_EQ(*r.rotation_angles, (RotationAngles{{0, 180}, {1, 90}, {5, 270}}));
    EXPECT_EQ(r.shading_config->page_intensities, (std::map<int, int>{{2, 150}}));
    EXPECT_EQ(r.handwriting_config->removal_states, (std::map<int, std::set<int>>{{0, {3}}}));
    EXPECT_EQ(r.handwriting_config->page_image_sizes.at(0), std::make_pair(90, 120));

    // Moving past the end must change neither the rows nor the records, or the move back up would
    // not restore the original numbers.
    t.tab->move_tableutil_row_down();  // already the last row
    EXPECT_EQ(t.column(0), QStringList({"scan.png", "two.pdf"}));
    t.tab->move_tableutil_row_up();
    EXPECT_EQ(t.column(0), QStringList({"two.pdf", "scan.png"}));
    EXPECT_EQ(*r.rotation_angles, (RotationAngles{{0, 90}, {2, 180}, {5, 270}}));
}

TEST(CleanupTab, ProgressKeepsFiftyLinesNewestOnTop) {
    Tab t;
    // The start block is put in first to show that the limit counts every line of the log, not
    // only progress lines: with 60 newer lines on top, it is pushed out along with the first ten.
    t.log.setPlainText(QString(40, '=') + "\n파일 처리 시작\n");
    for (int i = 1; i <= 60; ++i) t.tab->on_file_process_progress(i, QString("파일 %1").arg(i));
    const QStringList lines = t.log.toPlainText().split('\n');
    EXPECT_EQ(lines.size(), 50);
    EXPECT_EQ(lines.first(), "[60%] 파일 60");
    EXPECT_FALSE(t.log.toPlainText().contains("파일 처리 시작"));
}

TEST(CleanupTab, RunsTheWorkerToItsOutcome) {
    tovi::test::TempDir dir;
    Tab t;
    t.add(two_page_pdf(dir));
    t.add(picture(dir, "scan.png"));
    t.add(picture(dir, "more.jpg"));
    t.box24.setChecked(true);
    t.box27.setChecked(true);
    // Page 2 is the picture, after the PDF's two pages. The angle has to reach the worker under
    // this running number.
    t.tab->records().rotation_angles = RotationAngles{{2, 90}};
    t.tab->start_file_processing();
    ASSERT_NE(t.tab->file_process_worker(), nullptr);
    EXPECT_FALSE(t.start.isEnabled());
    EXPECT_EQ(t.start.text(), "처리 중...");
    const QString rule(40, '=');
    EXPECT_EQ(t.log.toPlainText(), rule + "\n파일 처리 시작\n총 파일 수: 3개\n옵션: 음영제거, 통합PDF\n" + rule + "\n");

    QElapsedTimer clock;
    clock.start();
    // The outcome arrives through the event loop, so events are pumped until a box is recorded.
    // The 60 seconds only keep a stuck run from hanging the test; the size check below then fails
    // it.
    while (t.boxes.shown.isEmpty() && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(t.boxes.shown.size(), 1);
    EXPECT_TRUE(t.boxes.shown[0].startsWith("information|완료|")) << t.boxes.shown[0].toStdString();
    EXPECT_EQ(t.tab->file_process_worker(), nullptr);
    EXPECT_TRUE(t.start.isEnabled());
    EXPECT_EQ(t.start.text(), "파일 처리 시작");
    EXPECT_TRUE(t.log.toPlainText().contains(QString(47, '=') + "\n✅ 처리 완료\n"));

    const QDir out(QString::fromStdString((t.utility.path() / "토비토비유틸").string()));
    const QStringList pdfs = out.entryList({"*.pdf"});
    // The merge option is ticked, so three files give a single PDF with 2 + 1 + 1 = 4 pages.
    ASSERT_EQ(pdfs.size(), 1);
    const auto pages = tovi::test::read_test_pdf(out.filePath(pdfs[0]).toStdString());
    ASSERT_EQ(pages.size(), 4u);
    // Page 2, the picture turned a quarter: its embedded image is taller than wide.
    EXPECT_GT(pages[2].image_height, pages[2].image_width);
}

TEST(CleanupTab, ErrorOutcomeAndAFormWithoutTheList) {
    Tab t;
    // Puts the tab into the state of a running job, so the check below shows that the error path
    // itself frees the button again.
    t.start.setEnabled(false);
    t.log.setPlainText("[10%] 파일 1");
    t.tab->on_file_process_error("PDF 저장 실패");
    // The outcome is added below the existing text, whereas progress lines go on top.
    EXPECT_EQ(t.log.toPlainText(),
              "[10%] 파일 1\n" + QString(47, '=') + "\n❌ 오류 발생\nPDF 저장 실패\n" + QString(47, '=') + "\n");
    EXPECT_TRUE(t.start.isEnabled());
    EXPECT_EQ(t.boxes.shown, QStringList{"critical|오류|PDF 저장 실패"});
    t.tab->on_file_process_finished(false, "중지됨");
    EXPECT_EQ(t.boxes.shown.last(), "warning|중단|중지됨");
    EXPECT_TRUE(t.log.toPlainText().contains("⚠️ 작업 중단\n중지됨\n"));

    RecordedBoxes boxes;
    CleanupTabSeams seams;
    seams.boxes = &boxes;
    // Every control pointer is null here. Starting and opening a dialog report the missing list;
    // clearing and moving return without a box, hence two entries for four calls.
    CleanupTab bare(CleanupTabControls{}, seams);
    bare.start_file_processing();
    bare.show_red_settings_dialog();
    bare.clear_tableutil();
    bare.move_tableutil_row_up();
    EXPECT_EQ(boxes.shown, QStringList({"warning|경고|tableutil을 찾을 수 없습니다.",
                                        "warning|경고|tableutil을 찾을 수 없습니다."}));
}

TEST(CleanupTab, PreviewSettingsReachASeparateRun) {
    tovi::test::TempDir dir;
    Tab t;
    t.add(picture(dir, "first.png", 200, 100));
    t.add(picture(dir, "second.png", 200, 100));
    t.box24.setChecked(true);
    // The member turns the second file's page and sets its threshold in the shading preview.
    t.run_dialog = [](PreviewDialog& d) {
        d.show_next_image();
        d.rotate_ccw();
        // The cast holds because only the shading launcher is used while this function is set. The
        // intensity goes to the page on show, number 1, so the first file gets no entry of its
        // own.
        static_cast<ShadingRemovalDialog&>(d).on_intensity_changed(150);
        d.complete_removal();
    };
    t.tab->show_shading_settings_dialog();
    ASSERT_TRUE(t.tab->records().shading_config);
    EXPECT_EQ(t.tab->records().shading_config->page_intensities, (std::map<int, int>{{1, 150}}));

    t.tab->start_file_processing();
    QElapsedTimer clock;
    clock.start();
    // Waits for the run in the same way as the merged one: a recorded box ends the loop, and the
    // time limit catches a run that never reports.
    while (t.boxes.shown.isEmpty() && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(t.boxes.shown.size(), 1);
    EXPECT_TRUE(t.boxes.shown[0].startsWith("information|완료|")) << t.boxes.shown[0].toStdString();

    const QDir out(QString::fromStdString((t.utility.path() / "토비토비유틸").string()));
    // Sorted by name, so that index 0 is the PDF of first.png and index 1 that of second.png.
    // Without the merge option each file gets a PDF of its own.
    const QStringList pdfs = out.entryList({"*.pdf"}, QDir::Files, QDir::Name);
    ASSERT_EQ(pdfs.size(), 2) << pdfs.join(", ").toStdString();
    const auto first = tovi::test::read_test_pdf(out.filePath(pdfs[0]).toStdString());
    const auto second = tovi::test::read_test_pdf(out.filePath(pdfs[1]).toStdString());
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_GT(first[0].image_width, first[0].image_height);    // as scanned
    // 200 x 100 turned a quarter is 100 x 200. The first file staying wide shows that the turn was
    // applied to its own page only.
    EXPECT_GT(second[0].image_height, second[0].image_width);  // turned a quarter
}
