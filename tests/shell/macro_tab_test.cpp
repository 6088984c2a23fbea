// The macro tab: who may start macros, the settings form and its record,
// the drop lists and the colour of the endnote button.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDropEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include "app/mainwin/file_drop_list.h"
#include "app/mainwin/outline_settings.h"
#include "platform/log/process_log.h"
#include "tests/shell/macro_fixture.h"

namespace {

using tovi::app::BoxIcon;

// Dates are counted from today, so the membership cases do not grow old; day(-1) is yesterday.
QString day(int from_today) { return QDate::currentDate().addDays(from_today).toString(Qt::ISODate); }

// Works on the form's widgets directly and compares them with the stored record. tick() leaves the
// click handlers out, so tests that use it call method() or method_save() themselves, while
// click() goes through the handlers.
class MacroTab : public tovi::test::MacroWindow {
protected:
    QAbstractButton* button(const char* name) const { return w<QAbstractButton>(name); }
    // Sets a check box as the member would, without its click handlers.
    void tick(const char* name, bool on) { button(name)->setChecked(on); }
    // Selects by exact text. A missing entry fails the test, but the ASSERT leaves only this
    // helper and the caller goes on. A changed index can also run the window's handlers and store
    // the form.
    void choose(const char* combo, const char* text) {
        auto* c = w<QComboBox>(combo);
        const int at = c->findText(QString::fromUtf8(text));
        ASSERT_GE(at, 0) << combo << " has no " << text;
        c->setCurrentIndex(at);
    }
    // Keeps the keys in stored order and gives null when nothing is stored. Text that is not JSON
    // throws and so fails the test.
    nlohmann::ordered_json record() const {
        const auto text = stored("토비토비매크로");
        if (!text) return nullptr;
        return nlohmann::ordered_json::parse(text->toStdString());
    }
};

// The last day of a membership still counts: an end of day(0) may start and day(-1) may not. A
// partner account may start without a membership and gets a title of its own.
TEST_F(MacroTab, StartIsForCurrentMembersAndPartnersOnly) {
    const struct {
        const char* what;
        QString end;
        QString 루미셈;
        bool allowed;
        const char* title;
    } cases[] = {
        {"membership ended yesterday", day(-1), "", false, "토비토비멤버 매크로"},
        {"membership ends today", day(0), "", true, "토비토비멤버 매크로"},
        {"membership runs on", day(30), "", true, "토비토비멤버 매크로"},
        {"never a member", tovi::app::kNoMembership, "", false, "토비토비멤버 매크로"},
        {"partner account", tovi::app::kNoMembership, "루미셈정회원", true, "토비토비 매크로"},
    };
    for (const auto& c : cases) {
        // A new window for each case, since a form filled or buttons enabled by the case before
        // would hide a wrong decision.
        window_ = make_window();
        member(c.end, c.루미셈);
        // The member line's wording plays no part.
        w<QLabel>("label_6")->setText(QStringLiteral("demo님은 [토비토비멤버]회원입니다."));
        enter_tab();
        for (const char* name : {"commandLinkButton_7", "commandLinkButton_31"}) {
            EXPECT_EQ(button(name)->isEnabled(), c.allowed) << c.what;
            EXPECT_EQ(button(name)->text(), c.allowed ? "작업시작" : "토비토비멤버 전용 기능입니다.") << c.what;
        }
        EXPECT_EQ(w<QLabel>("label_148")->text(), QString::fromUtf8(c.title)) << c.what;
        // The form is filled only for those who may start, so an empty font list marks a refused
        // account.
        EXPECT_EQ(w<QComboBox>("comboBox_10")->count() > 0, c.allowed) << c.what << ": the form is filled";
        EXPECT_EQ(w<QStackedWidget>("stackedWidget_2")->currentIndex(), 0) << c.what;
    }
}

// The cases build on each other: the third changes two check boxes and keeps the other four as the
// second left them. It shows that a job switched off hides its controls whatever its combo says,
// for example comboBox_11 although the table style is chosen.
TEST_F(MacroTab, VisibilityFollowsTheJobsSwitchedOn) {
    member(day(1));
    enter_tab();
    const struct {
        std::vector<std::pair<const char*, bool>> ticks;
        const char* style;
        const char* gap;
        std::vector<const char*> shown;
        std::vector<const char*> hidden;
    } cases[] = {
        {{{"checkBox_31", true},
          {"checkBox_37", false},
          {"checkBox_30", true},
          {"checkBox_28", true},
          {"checkBox_29", true},
          {"checkBox_32", true}},
         "일반",
         "auto",
         {"comboBox_10", "comboBox", "comboBox_7", "pushButton_20", "checkBox_38", "pushButton_21", "label_143",
          "label_145", "comboBox_9", "lineEdit", "label_140", "comboBox_6", "label_139", "comboBox_2"},
         {"comboBox_8", "lineEdit_2", "label_152", "label_150", "comboBox_11"}},
        {{{"checkBox_31", false},
          {"checkBox_37", true},
          {"checkBox_30", false},
          {"checkBox_28", false},
          {"checkBox_29", true},
          {"checkBox_32", true}},
         "표 스타일",
         "3줄",
         {"comboBox_8", "lineEdit_2", "label_152", "label_150", "comboBox_11", "comboBox_9", "label_140", "comboBox_6"},
         {"comboBox_10", "comboBox", "comboBox_7", "pushButton_20", "checkBox_38", "pushButton_21", "label_139",
          "comboBox_2"}},
        {{{"checkBox_29", false}, {"checkBox_32", false}},
         "표 스타일",
         "auto",
         {},
         {"label_143", "label_145", "comboBox_9", "lineEdit", "comboBox_11", "label_140", "comboBox_6", "label_139",
          "comboBox_2"}},
    };
    for (const auto& c : cases) {
        for (const auto& [name, on] : c.ticks) tick(name, on);
        choose("comboBox_9", c.style);
        choose("comboBox_6", c.gap);
        // tick() ran no click handler, so the visibility is worked out here by hand.
        window_->method();
        // isHidden() looks at the widget's own state. isVisible() would also depend on its
        // parents, such as the page it is on and the window, which this test does not show.
        for (const char* name : c.shown) EXPECT_FALSE(w<QWidget>(name)->isHidden()) << name << " " << c.style;
        for (const char* name : c.hidden) EXPECT_TRUE(w<QWidget>(name)->isHidden()) << name << " " << c.style;
    }
}

TEST_F(MacroTab, RecordBytesHoldShownControlsOnlyInTableOrder) {
    member(day(1));
    enter_tab();
    // The installed fonts differ between machines, so the list is replaced by a single known name,
    // which becomes the current entry.
    auto* fonts = w<QComboBox>("comboBox_10");
    fonts->clear();
    fonts->addItem(QStringLiteral("함초롬바탕"));
    tick("checkBox_31", true);
    choose("comboBox", "11 pt");
    tick("checkBox_37", true);
    choose("comboBox_8", "변경안함");
    // The value is one backslash and a word; in the stored JSON the backslash appears doubled.
    w<QLineEdit>("lineEdit_2")->setText(QStringLiteral("\\displaystyle"));
    tick("checkBox_30", true);
    tick("checkBox_38", false);
    choose("comboBox_7", "본문크기동일");
    tick("checkBox_28", false);
    tick("checkBox_29", true);
    choose("comboBox_9", "일반");
    // This control is shown with the chosen style but is empty, and the expected record has no key
    // for it.
    w<QLineEdit>("lineEdit")->setText(QString());
    tick("checkBox_32", true);
    choose("comboBox_6", "2줄");
    for (const char* name : {"checkBox_33", "checkBox_34", "checkBox_35"}) tick(name, false);
    tick("checkBox_36", true);
    // Set directly, which skips the colour dialog and its handler.
    window_->selected_color_20 = std::array<int, 3>{255, 255, 0};
    window_->method_save();
    // Compared as text and not as parsed JSON, so the order of the keys and the blanks after
    // commas and colons are fixed as well. comboBox_2 is missing because the gap is "2줄" and not
    // "auto", and comboBox_11 because the style is not the table style.
    EXPECT_EQ(stored("토비토비매크로")->toStdString(),
              R"({"checkBox_31": true, "comboBox_10": "함초롬바탕", "comboBox": "11 pt", "checkBox_37": true, )"
              R"("comboBox_8": "변경안함", "lineEdit_2": "\\displaystyle", "checkBox_30": true, "checkBox_38": false, )"
              R"("comboBox_7": "본문크기동일", "pushButton_20_color": [255, 255, 0], "checkBox_28": false, )"
              R"("checkBox_29": true, "comboBox_9": "일반", "checkBox_32": true, "comboBox_6": "2줄", )"
              R"("해설저장": false, "문서저장": false, "해설종료": false, "문서종료": true})");

    // Jobs switched off store no values for their hidden controls.
    tick("checkBox_31", false);
    tick("checkBox_37", false);
    tick("checkBox_30", false);
    window_->selected_color_20.reset();
    // Choosing "auto" brings comboBox_2 into view, so its value joins the record while the values
    // of the switched-off jobs leave it.
    choose("comboBox_6", "auto");
    window_->method_save();
    const auto r = record();
    for (const char* absent : {"comboBox_10", "comboBox", "comboBox_8", "lineEdit_2", "comboBox_7",
                               "pushButton_20_color", "comboBox_11", "lineEdit"})
        EXPECT_FALSE(r.contains(absent)) << absent;
    EXPECT_EQ(r["comboBox_2"], "2개");
    // Check boxes are stored whether shown or not: checkBox_38 is hidden with its job off and
    // still counts. The three combos are comboBox_9, comboBox_6 and comboBox_2.
    EXPECT_EQ(r.size(), 14u) << "the eleven check boxes and the three shown combos";
}

// Goes through the handlers: each change reaches the store without a call to method_save().
TEST_F(MacroTab, EditsSaveAndCloseImpliesSave) {
    member(day(1));
    enter_tab();
    EXPECT_FALSE(stored("토비토비매크로").has_value()) << "entering the tab writes nothing";
    // click() toggles the box and runs its handler, so the record can be read straight after it.
    button("checkBox_36")->click();
    auto r = record();
    EXPECT_EQ(r["문서종료"], true);
    EXPECT_EQ(r["문서저장"], true);
    EXPECT_TRUE(button("checkBox_35")->isChecked());
    // The link works in one direction: ticking the closing box brings saving with it, and
    // unticking it leaves saving on.
    button("checkBox_36")->click();
    r = record();
    EXPECT_EQ(r["문서종료"], false);
    EXPECT_EQ(r["문서저장"], true) << "unchecking changes nothing else";
    // The same rule for the explanation mode's pair, with keys of its own.
    button("checkBox_34")->click();
    r = record();
    EXPECT_EQ(r["해설종료"], true);
    EXPECT_EQ(r["해설저장"], true);

    choose("comboBox_9", "표 스타일");
    EXPECT_EQ(record()["comboBox_9"], "표 스타일");
    // comboBox_11 was not touched. It is stored because the table style has just made it visible,
    // with the entry it had.
    EXPECT_EQ(record()["comboBox_11"], "10열");
    // setText() counts as a change too and stores the form, without any typing.
    w<QLineEdit>("lineEdit")->setText(QStringLiteral("정답"));
    EXPECT_EQ(record()["lineEdit"], "정답");
}

// A second window on the same store file plays the part of a restart.
TEST_F(MacroTab, SettingsAndColourSurviveARestartAndEntryWritesNothing) {
    member(day(1));
    enter_tab();
    // The answer the fake colour dialog will give to the next question.
    seams_.colours->answers.push_back(QColor(10, 20, 30));
    button("pushButton_20")->click();
    EXPECT_EQ(w<QWidget>("pushButton_20")->styleSheet(), "background-color: rgb(10, 20, 30); color: white;");
    choose("comboBox_2", "4개");
    button("checkBox_37")->click();
    w<QLineEdit>("lineEdit_2")->setText(QStringLiteral("rm"));
    // Taken after the last edit, so any write made by entering the tab would show as a difference.
    const std::string before = store_bytes();

    window_ = make_window();
    enter_tab();
    // Entered twice on purpose: the first entry fills a new form, the second fills one that
    // already holds values, and neither may store anything while it sets the controls.
    enter_tab();
    EXPECT_EQ(store_bytes(), before) << "entering the tab again does not change the record";
    EXPECT_EQ(w<QComboBox>("comboBox_2")->currentText(), "4개");
    EXPECT_TRUE(button("checkBox_37")->isChecked());
    EXPECT_EQ(w<QLineEdit>("lineEdit_2")->text(), "rm");
    // On loading, the button gets the background alone; the text colour is part of the style set
    // when a colour is picked.
    EXPECT_EQ(w<QWidget>("pushButton_20")->styleSheet(), "background-color: rgb(10, 20, 30);");
    ASSERT_TRUE(window_->selected_color_20.has_value());

    // Any change writes the whole form again, so the colour survives only if loading has put it
    // back into selected_color_20. The check on comboBox_2 asks the same of an ordinary control.
    button("checkBox_38")->click();
    EXPECT_EQ(record()["pushButton_20_color"], nlohmann::json::array({10, 20, 30}))
        << "the colour is stored again with the next change";
    EXPECT_EQ(record()["comboBox_2"], "4개");
}

// No answer is queued, which the fake dialog treats as a cancel. Neither the colour nor the record
// may change, so nothing is stored for a dialog that was merely opened.
TEST_F(MacroTab, CancelledColourKeepsTheButton) {
    member(day(1));
    enter_tab();
    button("pushButton_20")->click();
    EXPECT_FALSE(window_->selected_color_20.has_value());
    EXPECT_FALSE(stored("토비토비매크로").has_value());
    ASSERT_EQ(seams_.colours->asked.size(), 1u);
    EXPECT_FALSE(seams_.colours->asked[0].start.isValid()) << "no start colour";
}

// Loading stops at the first value it cannot use and keeps what was set before it. In the second
// case checkBox_37 is applied, checkBox_30 fails on "yes", and comboBox_2 is not reached and stays
// at "2개". A colour of the wrong type is passed over without a log line, and the other values
// still apply.
TEST_F(MacroTab, BadRecordsAreLoggedAndTheFormKeepsWhatItHad) {
    member(day(1));
    const struct {
        std::string text;
        bool logged;
        bool checkBox_37;  // set before the failing key, or from the record
        const char* comboBox_2;
    } cases[] = {
        {"이건 JSON이 아닙니다", true, false, "2개"},
        {R"({"checkBox_31": true, "checkBox_37": true, "checkBox_30": "yes", "comboBox_2": "3개"})", true, true, "2개"},
        {R"({"checkBox_37": true, "comboBox_2": "9개", "comboBox_6": 7})", true, true, "2개"},
        {R"({"checkBox_37": true, "comboBox_2": "3개", "pushButton_20_color": "red"})", false, true, "3개"},
    };
    for (const auto& c : cases) {
        seed({{"토비토비매크로", c.text}});
        // A new window brings the form back to its defaults, so values loaded by the previous case
        // cannot pass for kept ones.
        window_ = make_window();
        tovi::log::Capture log;
        enter_tab();
        EXPECT_EQ(log.contains("method_load 레지스트리 불러오기 오류: "), c.logged) << c.text;
        EXPECT_EQ(button("checkBox_37")->isChecked(), c.checkBox_37) << c.text;
        EXPECT_EQ(w<QComboBox>("comboBox_2")->currentText(), QString::fromUtf8(c.comboBox_2)) << c.text;
        EXPECT_FALSE(window_->selected_color_20.has_value()) << c.text;
        // A record that cannot be read is a matter for the log; entering the tab must not stop the
        // member with a box.
        EXPECT_TRUE(seams_.boxes->shown.empty()) << c.text;
    }
}

// Boxes appear when a write fails. The denied key and the unreadable file take different titles,
// and both must report failure to the caller.
TEST_F(MacroTab, BrokenOrDeniedStoreShowsTheWritingBoxes) {
    member(day(1));
    const struct {
        bool denied;
        const char* title;
        const char* text_start;
    } cases[] = {
        {true, "권한 오류",
         "폴더 경로를 레지스트리에 저장할 권한이 없습니다.\n 최초 등록을 위해 관리자 권한으로 실행해주세요."},
        {false, "오류", "레지스트리 저장 중 오류 발생: "},
    };
    for (const auto& c : cases) {
        if (c.denied)
            deny();
        else
            std::ofstream(store_file(), std::ios::binary) << "{broken";
        window_ = make_window();
        seams_.boxes->shown.clear();
        tovi::log::Capture log;
        enter_tab();
        // The click stores the form and so makes the write that fails. A count of one box also
        // shows that entering the tab raised none.
        button("checkBox_38")->click();
        ASSERT_EQ(seams_.boxes->shown.size(), 1u) << c.title;
        const auto& box = seams_.boxes->shown[0];
        EXPECT_EQ(box.title, QString::fromUtf8(c.title));
        EXPECT_TRUE(box.text.startsWith(QString::fromUtf8(c.text_start))) << box.text.toStdString();
        EXPECT_EQ(box.icon, BoxIcon::none);
        EXPECT_EQ(box.parent, window_.get()) << "the window's boxes stand over it";
        EXPECT_FALSE(window_->save_folder_to_registry("토비토비완료", "/d")) << "a failed write says so";
    }
    // The last case left a broken file behind. With it gone, the same window can write again, and
    // the store is created anew.
    std::filesystem::remove(store_file());
    EXPECT_TRUE(window_->save_folder_to_registry("토비토비완료", "/d"));
    EXPECT_EQ(stored("토비토비완료"), QString("/d"));
}

// Colours come in as hex digits in either case or as rgb() with or without blanks. From a
// luminance of 128 upward the text is black. With the weights 0.299, 0.587 and 0.114, the colour
// 116, 132, 138 gives 34.684 + 77.484 + 15.732 = 127.9 and so white text.
TEST_F(MacroTab, TextColourByLuminance) {
    const struct {
        const char* colour;
        const char* expected;
    } cases[] = {
        {"#000000", "white"},
        {"#ffffff", "black"},
        {"rgb(255, 255, 0)", "black"},
        {"#FFFF00", "black"},
        {"rgb(0,0,255)", "white"},
        {"rgb(128,128,128)", "black"},
        // luminance 127.9 and 128 (grey 128 is 128 exactly, not a rounding below it)
        {"rgb(116, 132, 138)", "white"},
        {"#74848a", "white"},
        {"rgb(128, 128, 128)", "black"},
        {"#808080", "black"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tovi::app::WindowClass::get_text_color(QString::fromUtf8(c.colour)), c.expected) << c.colour;
}

TEST_F(MacroTab, FontListIsKoreanCachedAndFallsBack) {
    member(day(1));
    enter_tab();
    const QStringList fonts = window_->get_hwp_available_fonts();
    ASSERT_TRUE(window_->cached_hwp_fonts.has_value());
    // Sorting a copy and removing its duplicates must change nothing, which checks both the order
    // and the uniqueness of the list.
    QStringList sorted = fonts;
    sorted.sort();
    sorted.removeDuplicates();
    EXPECT_EQ(fonts, sorted);
    const QFontDatabase db;
    const bool any_korean = std::any_of(db.families().begin(), db.families().end(), [&](const QString& f) {
        return db.writingSystems(f).contains(QFontDatabase::Korean);
    });
    for (const QString& f : fonts)
        if (any_korean) {
            EXPECT_TRUE(db.writingSystems(f).contains(QFontDatabase::Korean)) << f.toStdString();
        }
    // "함초롬바탕" is not installed here: the first entry is selected.
    auto* combo = w<QComboBox>("comboBox_10");
    EXPECT_EQ(combo->findText(QStringLiteral("함초롬바탕")), -1);
    EXPECT_EQ(combo->currentIndex(), 0);

    // An empty cached list falls back to every family of the database.
    window_->cached_hwp_fonts = QStringList();
    enter_tab();
    // The expected list is put together in the same way, sorted and without duplicates, so that
    // the counts can be compared.
    QStringList all = db.families();
    all.sort();
    all.removeDuplicates();
    EXPECT_EQ(combo->count(), all.size());
}

// ---- drop lists ----

class DropList : public ::testing::Test {
protected:
    // Drops `paths` (local files, or URLs when they hold "://") on a list named
    // `name`; whether the drop was accepted.
    bool drop(tovi::app::FileDropListWidget& list, const QStringList& paths) {
        // Sends a drag and a drop to the list without a mouse. Both events are handled inside
        // sendEvent(), so the result can be read at once, while a notice box comes later from the
        // event loop.
        list.show();
        // The events keep just a pointer to this data, so it must live until the drop has been
        // handled and is deleted after that.
        auto* data = new QMimeData;
        QList<QUrl> urls;
        for (const QString& p : paths) urls << (p.contains("://") ? QUrl(p) : QUrl::fromLocalFile(p));
        data->setUrls(urls);
        // As a real drag: the list is entered before the drop.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        // Sent to the viewport, because a scroll area receives its drag and drop events there and
        // passes them on to its own handlers.
        QCoreApplication::sendEvent(list.viewport(), &enter);
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list.viewport(), &event);
        const bool accepted = event.isAccepted();
        delete data;
        return accepted;
    }
    QStringList items(const QListWidget& list) const {
        QStringList out;
        for (int i = 0; i < list.count(); ++i) out << list.item(i)->text();
        return out;
    }
    QString at(const char* name) const { return QString::fromStdString((dir_.path() / name).string()); }

    tovi::test::FakeSeams seams_;
    tovi::test::TempDir dir_;
};

// A refused drop leaves the old entry in place, and an accepted one replaces it. No file at all
// gets the same notice as two files, and the suffix is matched in either case.
TEST_F(DropList, SingleDocumentListsTakeExactlyOneHwpFile) {
    // A directory with the right suffix, to show that the name alone is not enough.
    std::filesystem::create_directories(dir_.path() / "folder.hwp");
    const struct {
        QStringList dropped;
        bool accepted;
        const char* notice;
    } cases[] = {
        {{"/d/a.hwp", "/d/b.hwp"}, false, "하나의 파일만 올려주세요."},
        {{"/d/한글 문제.HWP"}, true, nullptr},
        {{"/d/a.pdf"}, false, "hwp 파일만 올려주세요."},
        {{"https://files.example/a.hwp"}, false, "hwp 파일만 올려주세요."},
        {{"folder.hwp"}, false, "hwp 파일만 올려주세요."},
        {{}, false, "하나의 파일만 올려주세요."},
    };
    for (const char* name : {"listWidget_3", "listWidget_4"}) {
        tovi::app::FileDropListWidget list(nullptr, seams_.boxes);
        // The list decides by its object name how a drop is treated, so the name has to be set
        // before the first drop.
        list.setObjectName(name);
        list.addItem(QStringLiteral("/d/old.hwp"));
        EXPECT_TRUE(list.acceptDrops());
        for (const auto& c : cases) {
            QStringList dropped = c.dropped;
            // The table holds a bare name for the directory; here it becomes its full path in the
            // temporary folder.
            if (dropped == QStringList{"folder.hwp"}) dropped = QStringList{at("folder.hwp")};
            seams_.boxes->shown.clear();
            const QStringList before = items(list);
            EXPECT_EQ(drop(list, dropped), c.accepted) << name << " " << dropped.join(',').toStdString();
            EXPECT_TRUE(seams_.boxes->shown.empty()) << "the box waits until the drop has returned";
            // Lets the delayed box appear, or shows that none was waiting.
            tovi::test::spin(5);
            if (c.notice) {
                ASSERT_EQ(seams_.boxes->shown.size(), 1u) << dropped.join(',').toStdString();
                EXPECT_EQ(seams_.boxes->shown[0].title, "안내");
                EXPECT_EQ(seams_.boxes->shown[0].text, QString::fromUtf8(c.notice));
                EXPECT_EQ(seams_.boxes->shown[0].icon, BoxIcon::warning);
                EXPECT_EQ(seams_.boxes->shown[0].parent, nullptr);
                EXPECT_EQ(items(list), before);
            } else {
                EXPECT_TRUE(seams_.boxes->shown.empty());
                // The list equals the dropped files exactly, so the earlier entry is gone;
                // listWidget_2 adds to its entries instead.
                EXPECT_EQ(items(list), dropped);
            }
        }
    }
}

TEST_F(DropList, DocumentListAppendsAllOrNothing) {
    tovi::app::FileDropListWidget list(nullptr, seams_.boxes);
    list.setObjectName("listWidget_2");
    // Three good files and one bad one: the whole drop is refused, and the three are not added.
    EXPECT_FALSE(drop(list, {"/d/1.hwp", "/d/2.hwp", "/d/3.hwp", "/d/4.pdf"}));
    tovi::test::spin(5);
    EXPECT_TRUE(items(list).isEmpty());
    ASSERT_EQ(seams_.boxes->shown.size(), 1u);
    EXPECT_EQ(seams_.boxes->shown[0].text, "hwp 파일만 올려주세요.");
    EXPECT_TRUE(drop(list, {"/d/b.hwp", "/d/a.Hwp"}));
    EXPECT_TRUE(drop(list, {"/d/b.hwp"}));
    EXPECT_EQ(items(list), (QStringList{"/d/b.hwp", "/d/a.Hwp", "/d/b.hwp"})) << "dropped order, duplicates kept";
    tovi::test::spin(5);
    // Still the one box from the refused drop, so the two accepted ones raised none.
    EXPECT_EQ(seams_.boxes->shown.size(), 1u);
}

TEST_F(DropList, OtherListsAcceptAndAddNothingAndNonUrlDropsAreIgnored) {
    tovi::app::FileDropListWidget other(nullptr, seams_.boxes);
    other.setObjectName("listWidget_9");
    // An unlisted name gets a drop that is accepted yet adds nothing, so acceptance alone does not
    // prove that a file was taken.
    EXPECT_TRUE(drop(other, {"/d/a.hwp"}));
    EXPECT_EQ(other.count(), 0);

    tovi::app::FileDropListWidget list(nullptr, seams_.boxes);
    list.setObjectName("listWidget_2");
    list.show();
    // Plain text that looks like a path: without URLs both the drop and the entering drag are
    // turned down, and no notice follows.
    QMimeData text;
    text.setText("/d/a.hwp");
    QDropEvent event(QPointF(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list.viewport(), &event);
    EXPECT_FALSE(event.isAccepted());
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list.viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/d/a.hwp")});
    // Entering with a file is accepted, but nothing is added until the drop itself.
    QDragEnterEvent enter2(QPoint(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list.viewport(), &enter2);
    EXPECT_TRUE(enter2.isAccepted());
    EXPECT_EQ(list.count(), 0);
    tovi::test::spin(5);
    EXPECT_TRUE(seams_.boxes->shown.empty());
}

TEST_F(MacroTab, FirstEntryGivesTheListsDropsAndWiresTheButtons) {
    // The lists and buttons are set up for someone who may not start a macro as well; the
    // membership governs the start and not the rest of the tab.
    member(tovi::app::kNoMembership);
    enter_tab();
    for (const char* name : {"listWidget_2", "listWidget_3", "listWidget_4"}) {
        auto* list = w<QListWidget>(name);
        // The first entry is what gives the form lists of this type, so items are added only after
        // it.
        ASSERT_NE(qobject_cast<tovi::app::FileDropListWidget*>(list), nullptr) << name;
        EXPECT_TRUE(list->acceptDrops());
        list->addItem(QStringLiteral("/d/a.hwp"));
    }
    // Putting new lists in place a second time would lose the entries, which the count below would
    // show.
    enter_tab();
    EXPECT_EQ(w<QListWidget>("listWidget_2")->count(), 1) << "a second entry keeps the lists";
    // One button empties the two explanation lists, the other the document list, and neither
    // touches the other's files.
    button("pushButton_22")->click();
    EXPECT_EQ(w<QListWidget>("listWidget_3")->count() + w<QListWidget>("listWidget_4")->count(), 0);
    EXPECT_EQ(w<QListWidget>("listWidget_2")->count(), 1);
    button("pushButton_23")->click();
    EXPECT_EQ(w<QListWidget>("listWidget_2")->count(), 0);
    auto* stack = w<QStackedWidget>("stackedWidget_2");
    // The clicks are ordered so that each one has to change the page: 0 to 1, 0, 1, 0, 2, 0, 2. A
    // button that was not connected would leave the previous page up and fail.
    const struct {
        const char* button;
        int page;
    } pages[] = {{"commandLinkButton_37", 1}, {"commandLinkButton_29", 0}, {"commandLinkButton_14", 1},
                 {"commandLinkButton_34", 0}, {"commandLinkButton_45", 2}, {"commandLinkButton_29", 0},
                 {"commandLinkButton_26", 2}};
    for (const auto& p : pages) {
        button(p.button)->click();
        EXPECT_EQ(stack->currentIndex(), p.page) << p.button;
    }
    button("pushButton_21")->click();
    ASSERT_TRUE(window_->outline_settings_widget);
    EXPECT_EQ(window_->outline_settings_widget->windowTitle(), "개요설정");
    // A QPointer, so the deletion of the first window can be seen after the second click.
    QPointer<QWidget> first = window_->outline_settings_widget.data();
    button("pushButton_21")->click();
    // deleteLater() waits for an event loop, which is not running here, so the pending deletions
    // are carried out by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()) << "the window held before is dropped";
    EXPECT_TRUE(window_->outline_settings_widget);
}

}  // namespace
