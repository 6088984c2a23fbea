// Draws the program's pictures into a folder: the splash, the icons of the
// two modes, the help mark, the file-choice picture and the frames of the
// loading animation (scripts/make_pictures.sh turns those into a GIF).
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>

namespace {

const QString kFont = QStringLiteral("NanumGothic");

QImage canvas(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void note_icon(QPainter& p, int size, const QColor& body, const QColor& accent) {
    p.setRenderHint(QPainter::Antialiasing);
    const qreal m = size * 0.08;
    QRectF page(m, m, size - 2 * m, size - 2 * m);
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawRoundedRect(page, size * 0.18, size * 0.18);
    p.setBrush(Qt::white);
    const qreal lw = size * 0.5, lh = size * 0.07;
    for (int i = 0; i < 3; ++i)
        p.drawRoundedRect(QRectF(size * 0.25, size * (0.3 + i * 0.16), lw - (i == 2 ? size * 0.15 : 0), lh), lh / 2,
                          lh / 2);
    p.setBrush(accent);
    p.drawEllipse(QPointF(size * 0.72, size * 0.72), size * 0.14, size * 0.14);
}

QImage icon(int size, bool lite) {
    QImage image = canvas(size, size);
    QPainter p(&image);
    note_icon(p, size, lite ? QColor("#2e8b57") : QColor("#1f5fa8"), lite ? QColor("#b8f0b8") : QColor("#ffc94a"));
    return image;
}

QImage splash(const QString& version) {
    QImage image(640, 360, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, 640, 360);
    bg.setColorAt(0, QColor("#123f7a"));
    bg.setColorAt(1, QColor("#2f7fd1"));
    p.fillRect(image.rect(), bg);
    p.save();
    p.translate(60, 110);
    note_icon(p, 120, QColor("#ffffff"), QColor("#ffc94a"));
    p.restore();
    p.setPen(Qt::white);
    p.setFont(QFont(kFont, 34, QFont::Bold));
    p.drawText(QRect(210, 120, 420, 60), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("토비토비노트"));
    p.setFont(QFont(kFont, 14));
    p.drawText(QRect(212, 180, 420, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("PDF 문제지를 한글 문서로"));
    Q_UNUSED(version);
    return image;
}

QImage help_mark() {
    QImage image = canvas(20, 20);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#1a73e8"));
    p.drawEllipse(QRectF(1, 1, 18, 18));
    p.setPen(Qt::white);
    p.setFont(QFont(kFont, 10, QFont::Bold));
    p.drawText(QRect(0, 0, 20, 20), Qt::AlignCenter, QStringLiteral("?"));
    return image;
}

QImage file_choice() {
    QImage image = canvas(96, 96);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor("#1f5fa8"), 3));
    p.setBrush(QColor("#eaf2fc"));
    QPainterPath sheet;
    sheet.moveTo(20, 8);
    sheet.lineTo(60, 8);
    sheet.lineTo(78, 26);
    sheet.lineTo(78, 88);
    sheet.lineTo(20, 88);
    sheet.closeSubpath();
    p.drawPath(sheet);
    p.setFont(QFont(kFont, 15, QFont::Bold));
    p.setPen(QColor("#c0392b"));
    p.drawText(QRect(20, 40, 58, 30), Qt::AlignCenter, QStringLiteral("PDF"));
    return image;
}

QImage loading_frame(int i, int frames) {
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int k = 0; k < 8; ++k) {
        const double a = (k / 8.0) * 2 * M_PI;
        const int age = (i - k + frames) % 8;
        p.setBrush(QColor(31, 95, 168, 255 - age * 28));
        p.drawEllipse(QPointF(50 + 32 * std::cos(a), 50 + 32 * std::sin(a)), 8, 8);
    }
    return image;
}

bool save(const QImage& image, const QString& path) {
    if (image.save(path)) return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: draw_pictures FOLDER [FRAME_FOLDER]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString frames = argc > 2 ? QString::fromLocal8Bit(argv[2]) : out;
    bool ok = save(splash(QStringLiteral("")), out + "/splash.png");
    ok &= save(icon(64, false), out + "/xhql.png");
    ok &= save(icon(64, false), out + "/xhql.ico");
    ok &= save(icon(64, true), out + "/토비토비노트_lite.png");
    ok &= save(help_mark(), out + "/help.png");
    ok &= save(file_choice(), out + "/파업전.png");
    for (int i = 0; i < 8; ++i) ok &= save(loading_frame(i, 8), frames + QString("/loading_%1.png").arg(i));
    return ok ? 0 : 1;
}
