// The window's side of support mail: the newest mail's outcome only, the
// boxes by mail kind and page, the pictures of the error-report page and the
// temporary-password mail.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QStackedWidget>
#include <fstream>

#include "app/mainwin/session_state.h"
#include "app/mainwin/support_area.h"
#include "tests/support/clients.h"
#include "tests/support/form_rig.h"
#include "tests/support/shell_fakes.h"
#include "tests/support/standins.h"
#include "tests/support/test_env.h"

using tovi::app::EmailWorker;
using tovi::app::session;

namespace {

// Pumps this thread's events by hand in rounds of at most 20 ms, so that queued signals and
// deletions can arrive while the test waits. The condition is asked once more after the loop, so
// one that comes true in the last round still counts.
bool settle(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Leaves EMAIL_PASSWORD unset, which sends the worker straight to the mail API without an SMTP
// connection.
tovi::app::MailSettings api_only(const tovi::test::Standins& s) {
    tovi::app::MailSettings m;
    m.SERVER_EMAIL_API = "https://" + s.var("TOVI_WEB_HOST") + "/api/send_email_api.php";
    m.EMAIL_API_KEY = s.var("TOVI_MAIL_API_KEY");
    m.ca_bundle = s.var("TOVI_STANDIN_CA");
    // Longer than the two-second stall set in the first test, so the hanging mail is answered late
    // instead of timing out.
    m.api_timeout_ms = 4000;
    return m;
}

// session() is shared by the whole test process, so the member state is reset on both sides of
// each test.
class MailWindow : public ::testing::Test {
protected:
    void SetUp() override { session().reset_member(); }
    void TearDown() override { session().reset_member(); }
    tovi::test::FakeSeams seams_;
    tovi::test::TempDir home_;
    // Built from home_.path(), so home_ has to be declared first. Destruction runs the other way
    // round: the environment entry goes before the directory it points into.
    tovi::test::ScopedEnv registry_{"TOVI_REGISTRY_FILE", (home_.path() / "registry.json").string()};
};

}  // namespace

TEST_F(MailWindow, OnlyTheNewestMailsOutcomeIsShown) {
    TOVI_REQUIRE_STANDINS(s);
    s->reset();
    // The first mail's API call hangs; the second one goes through at once.
    s->mode({{"service", "web"}, {"mode", "stall"}, {"seconds", 2}, {"times", 1}, {"path", "/api/send_email_api.php"}});
    // This test compares the drawn text of the box; the others read its text or title and leave
    // this off.
    seams_.boxes->draw = true;
    // The support area alone, on a form of its own.
    const auto form = tovi::test::test_form();
    tovi::app::SupportArea window(*form, tovi::test::offline_clients(), seams_.ui(), tovi::app::default_update_layer(),
                                  session(), {});
    window.make_email_worker = [&](int pno, const QString& to, const QString& subject, const QString& body,
                                   const std::optional<QString>& logpath, const QStringList& files) {
        auto settings = api_only(*s);
        return new EmailWorker(
            settings, [](std::chrono::milliseconds) {}, pno, to, subject, body, logpath, files);
    };
    // The limit checked below is 1500 ms, less than the two-second stall, so a send that waited
    // for the first answer would exceed it.
    QElapsedTimer t;
    t.start();
    window.send_email("support@tovi.test", "오류", "first", {}, 3);
    // The second send puts its own worker into window.email_worker, so the first is tracked here
    // separately. A QPointer turns null when its object is deleted, which lets the test see the
    // end of a worker it does not own.
    QPointer<EmailWorker> first = window.email_worker;
    window.send_email("support@tovi.test", "오류", "second", {}, 0);
    // The GUI thread did not wait for the hanging first mail.
    EXPECT_LT(t.elapsed(), 1500);
    // Both workers must be gone before the boxes are counted. Otherwise the first mail's late
    // outcome could still arrive after the check and go unnoticed.
    ASSERT_TRUE(settle([&] { return window.email_worker.isNull() && first.isNull(); }));
    // Two mails were sent and one box is expected. The size is asserted because the next lines
    // index into the list.
    ASSERT_EQ(seams_.boxes->shown.size(), 1u);
    EXPECT_EQ(seams_.boxes->shown[0].title, QStringLiteral("오류신고"));
    EXPECT_EQ(seams_.boxes->shown[0].drawn,
              QStringLiteral("오류 신고가 접수되었습니다. \n빠른 확인 후 이메일로 연락을 드리겠습니다."));
    EXPECT_EQ(window.w<QStackedWidget>("stackedWidget")->currentIndex(), 0);
    EXPECT_EQ(window.w<QAbstractButton>("pushButton_27")->text(), QStringLiteral("오류 신고하기"));
}

// The page is recognised by the text of label_86. The same failure gives a long box with the
// support address, no box, or a short general one.
TEST_F(MailWindow, ErrorBoxDependsOnThePage) {
    // This address has to turn up inside the first expected text below.
    session().SUPPORT_EMAIL = "help@tovi.test";
    const struct {
        const char* page;
        const char* expected;  // "" for no box
    } cases[] = {
        {"문의 및 오류신고",
         "메일 발송에 오류가 발생했습니다.\n\n직접 help@tovi.test 로 메일을 보내주시면 빠른 확인 후 "
         "바로 이메일로 연락을 드리겠습니다.\n\n오류 내용: 실패"},
        {"- 포인트 구매 [비 영수증]", ""},
        {"다른 화면", "오류 발생:\n실패"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        // The fake boxes belong to the fixture and outlive the window of each round, so the last
        // round's box must be cleared.
        seams_.boxes->shown.clear();
        // The support area alone, on a form of its own.
        const auto form = tovi::test::test_form();
        tovi::app::SupportArea window(*form, tovi::test::offline_clients(), seams_.ui(),
                                      tovi::app::default_update_layer(), session(), {});
        window.w<QLabel>("label_86")->setText(QString::fromUtf8(c.page));
        window.handle_email_error("실패");
        if (!*c.expected) {
            EXPECT_TRUE(seams_.boxes->shown.empty());
            continue;
        }
        ASSERT_EQ(seams_.boxes->shown.size(), 1u);
        EXPECT_EQ(seams_.boxes->shown[0].text, QString::fromUtf8(c.expected));
    }
}

TEST_F(MailWindow, PicturesChosenKeptAndRemoved) {
    tovi::test::TempDir dir;
    QStringList pictures;
    // Seven pictures, two more than the window keeps.
    for (const char* name : {"a.png", "b.png", "c.png", "d.png", "e.png", "f.png", "g.png"}) {
        const QString path = QString::fromStdString((dir.path() / name).string());
        QImage(200, 100, QImage::Format_RGB32).save(path);
        pictures << path;
    }
    // Has a picture's file name but holds plain text, so a check of the extension alone would let
    // it through.
    const QString not_a_picture = QString::fromStdString((dir.path() / "notes.png").string());
    { std::ofstream(not_a_picture.toStdString()) << "text"; }

    // The support area alone, on a form of its own.
    const auto form = tovi::test::test_form();
    tovi::app::SupportArea window(*form, tovi::test::offline_clients(), seams_.ui(), tovi::app::default_update_layer(),
                                  session(), {});
    window.errr(0);
    auto* picker = window.w<QAbstractButton>("commandLinkButton_39");
    seams_.dialogs->next_files = pictures;
    window.dirfind();
    // Seven files were picked: one box reports the limit, and the first five are kept in the order
    // picked.
    ASSERT_EQ(seams_.boxes->shown.size(), 1u);
    EXPECT_EQ(seams_.boxes->shown[0].title, QStringLiteral("파일 개수 제한"));
    EXPECT_EQ(window.selected_images, pictures.mid(0, 5));
    EXPECT_EQ(picker->text(), QStringLiteral("5개의 이미지 선택됨"));
    ASSERT_TRUE(window.thumbnail_layout);
    EXPECT_EQ(window.thumbnail_layout->count(), 5);

    // Only files that are no pictures: the earlier choice stays.
    seams_.dialogs->next_files = QStringList{not_a_picture};
    // Only the button text reports the refusal; the five chosen paths remain in selected_images.
    window.dirfind();
    EXPECT_EQ(picker->text(), QStringLiteral("이미지 파일만 가능합니다."));
    EXPECT_EQ(window.selected_images.size(), 5);

    // A new valid choice replaces the earlier five instead of adding to them. With a single
    // picture the button shows its file name, not a count.
    seams_.dialogs->next_files = pictures.mid(0, 1);
    window.dirfind();
    EXPECT_EQ(picker->text(), QStringLiteral("a.png"));
    // Removing the last picture brings back both placeholder texts and drops the thumbnail layout,
    // so code using the layout must check for null.
    window.remove_image_by_path(pictures[0]);
    EXPECT_EQ(picker->text(), QStringLiteral("이미지 파일을 선택하세요"));
    EXPECT_EQ(window.w<QLabel>("label_124")->text(), QStringLiteral("첨부된 이미지가 여기에 표시됩니다"));
    EXPECT_FALSE(window.thumbnail_layout);
}

TEST_F(MailWindow, ThumbnailNamesAndBrokenPictures) {
    tovi::test::TempDir dir;
    const struct {
        const char* file;
        const char* label;
    } cases[] = {
        {"abcdefghi.png", "abcdefghi.png"},  // 13 characters
        {"abcdefgh.png", "abcdefgh.png"},    // 12
    };
    // The support area alone, on a form of its own.
    const auto form = tovi::test::test_form();
    tovi::app::SupportArea window(*form, tovi::test::offline_clients(), seams_.ui(), tovi::app::default_update_layer(),
                                  session(), {});
    for (const auto& c : cases) {
        const QString path = QString::fromStdString((dir.path() / c.file).string());
        QImage(300, 120, QImage::Format_RGB32).save(path);
        QWidget* thumb = window.create_thumbnail_widget(path);
        // Names over 12 characters are cut to nine plus three dots: the 13 characters of
        // abcdefghi.png become "abcdefghi...", while the 12 of abcdefgh.png stay whole.
        const QString expected = QString::fromUtf8(c.label).size() > 12 ? QString::fromUtf8(c.label).left(9) + "..."
                                                                        : QString::fromUtf8(c.label);
        EXPECT_EQ(thumb->findChild<QLabel*>("thumbnail_name")->text(), expected);
        const QPixmap pm = thumb->findChild<QLabel*>("thumbnail_picture")->pixmap(Qt::ReturnByValue);
        EXPECT_EQ(pm.width(), 78);  // proportions kept inside 78 x 78
        // 300 x 120 is scaled by 78 / 300 = 0.26, and 120 * 0.26 = 31.2 gives 31.
        EXPECT_EQ(pm.height(), 31);
        delete thumb;
    }
    // No file of this name was written. The widget is still created and shows a text in place of
    // the picture.
    QWidget* broken = window.create_thumbnail_widget(QString::fromStdString((dir.path() / "gone.png").string()));
    EXPECT_EQ(broken->findChild<QLabel*>("thumbnail_picture")->text(), QStringLiteral("이미지\n로드 실패"));
    delete broken;
}

// The id and password are put into HTML, so their special characters must come out as entities.
// The ampersand has to be escaped before the others, or the & of &quot; would itself be escaped
// again. Of the address passed in, the footer shows only the host.
TEST(TemporaryPasswordMail, EscapesTheIdAndPassword) {
    const QString html =
        tovi::app::temporary_password_html("<script>x</script>", "a&b\"'", "https://www.tovi.test/path");
    EXPECT_EQ(html.indexOf("<script>"), -1);
    EXPECT_NE(html.indexOf("<b>&lt;script&gt;x&lt;/script&gt;</b> 회원님."), -1);
    EXPECT_NE(html.indexOf("a&amp;b&quot;&#x27;"), -1);
    EXPECT_NE(html.indexOf("토비토비노트&nbsp;|&nbsp;www.tovi.test"), -1);
    EXPECT_TRUE(html.startsWith("<html>"));
}
