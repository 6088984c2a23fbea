// What the window draws with: every picture the program names is in the data
// folder and loads, a missing one is logged once, and Qt's own buttons speak
// Korean after the start-up loads the translations.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QMessageBox>
#include <QMovie>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "app/mainwin/pictures.h"
#include "app/mainwin/translations.h"
#include "platform/log/process_log.h"

namespace fs = std::filesystem;

namespace {

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Every "ui_img/..." picture named in the program's sources, and the pictures
// the form names relative to its own folder.
std::set<QString> named_pictures() {
    std::set<QString> names;
    const QRegularExpression in_code(QStringLiteral(R"(ui_img/[^"\s)]+\.(?:png|gif|ico))"));
    for (const auto& entry : fs::recursive_directory_iterator(TOVI_SOURCE_DIR "/app")) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        const QString text = QString::fromStdString(read_text(entry.path()));
        for (auto it = in_code.globalMatch(text); it.hasNext();) names.insert(it.next().captured(0));
    }
    const QRegularExpression in_form(QStringLiteral(R"(<(?:pixmap|normaloff)>([^<]+\.(?:png|gif|ico))<)"));
    const QString form = QString::fromStdString(read_text(TOVI_SOURCE_DIR "/data/ui_img/토비토비노트.ui"));
    for (auto it = in_form.globalMatch(form); it.hasNext();)
        names.insert(QStringLiteral("ui_img/") + it.next().captured(1));
    return names;
}

}  // namespace

TEST(UiData, EveryPictureTheProgramNamesExistsAndLoads) {
    const std::set<QString> names = named_pictures();
    // The job table's icons, the result pictures, the point and membership icons, the animations.
    for (const char* known : {"ui_img/pdf_f.png", "ui_img/suc.png", "ui_img/point3.png", "ui_img/ke.gif"})
        EXPECT_TRUE(names.count(QString::fromUtf8(known))) << known << " is no longer found in app/";
    tovi::log::Capture capture(tovi::log::Level::warning);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(fs::is_regular_file(fs::u8path(TOVI_SOURCE_DIR "/data/" + name.toStdString())))
            << "missing from data/: draw it in app/tools/draw_pictures.cpp and run scripts/make_pictures.sh";
        if (name.endsWith(QStringLiteral(".gif"))) {
            QMovie movie(tovi::app::ui_picture_path(name));
            EXPECT_TRUE(movie.isValid());
            EXPECT_GT(movie.frameCount(), 1) << "an animation";
        } else {
            const QPixmap picture = tovi::app::ui_picture(name);
            EXPECT_FALSE(picture.isNull());
        }
    }
    EXPECT_EQ(capture.text(), "");
}

TEST(UiData, AMissingPictureIsLoggedOnceForAllItsUses) {
    tovi::log::Capture capture(tovi::log::Level::warning);
    const QString name = QStringLiteral("ui_img/없는_그림.png");
    for (int row = 0; row < 3; ++row) EXPECT_TRUE(tovi::app::ui_picture(name).isNull());
    EXPECT_TRUE(tovi::app::ui_icon(name).isNull());
    tovi::app::ui_picture_path(name);
    EXPECT_EQ(capture.count("그림 파일이 없습니다: "), 1) << capture.text();
    EXPECT_EQ(capture.count("없는_그림.png"), 1);

    // Another missing picture has its own line.
    tovi::app::ui_picture(QStringLiteral("ui_img/또_없는_그림.gif"));
    EXPECT_EQ(capture.count("그림 파일이 없습니다: "), 2);
}

TEST(UiData, StandardButtonsAreKoreanAfterTheStartUpTranslations) {
    ASSERT_TRUE(tovi::app::load_qt_translations(*QCoreApplication::instance()));
    QMessageBox box(QMessageBox::Question, QStringLiteral("시스템 테스트"), QStringLiteral("시작하시겠습니까?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    const struct {
        QMessageBox::StandardButton button;
        const char* text;
    } cases[] = {{QMessageBox::Yes, "예"}, {QMessageBox::No, "아니요"}, {QMessageBox::Cancel, "취소"}};
    for (const auto& c : cases) {
        // The mnemonic Qt adds, "(&Y)", is not part of the word.
        QString text = box.button(c.button)->text();
        text.remove(QRegularExpression(QStringLiteral(R"(\(&.\))"))).remove(QLatin1Char('&'));
        EXPECT_EQ(text.trimmed(), QString::fromUtf8(c.text));
    }
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Open);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Ok)->text().remove(QLatin1Char('&')), QStringLiteral("확인"));
    EXPECT_TRUE(buttons.button(QDialogButtonBox::Open)->text().startsWith(QStringLiteral("열기")));
}

// The self-test's result lines tell success from failure by their marks; each must draw as
// itself, in colour, not as the empty box of a missing glyph.
TEST(UiData, ResultMarksDrawInColour) {
    const struct {
        const char* mark;
        int hue;  // the mark's colour, in degrees
    } cases[] = {{"✅", 120}, {"❌", 0}, {"💡", 50}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mark);
        QImage image(64, 64, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setFont(QFont(QStringLiteral("NanumGothic"), 28));
        p.drawText(image.rect(), Qt::AlignCenter, QString::fromUtf8(c.mark));
        p.end();
        int coloured = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor px = image.pixelColor(x, y);
                const int distance = std::abs(px.hslHue() - c.hue) % 360;
                if (px.hslSaturation() > 120 && px.lightness() < 230 && std::min(distance, 360 - distance) < 30)
                    ++coloured;
            }
        EXPECT_GT(coloured, 40);
    }
}
