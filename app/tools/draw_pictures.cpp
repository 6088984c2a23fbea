// Draws the program's pictures into a folder: the splash, the icons of the
// two modes, the help mark, the file-choice picture, the job table's state
// icons, the conversion's result pictures, the point, membership and top-up
// icons, and the frames of the loading and working animations
// (scripts/make_pictures.sh turns those into GIFs).
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Used for every text in these pictures. Qt substitutes another family when this one is not
// installed, so the lettering depends on the fonts of the machine that draws.
const QString kFont = QStringLiteral("NanumGothic");

// The fill is needed because a new QImage holds uninitialised pixels. What a caller leaves
// unpainted stays see-through.
QImage canvas(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Draws at the painter's origin and scales everything by size, so a caller places the icon by
// translating first, as splash does. It leaves its render hint, pen and brush set on the painter.
// At size 64 the margin is 5.12 and the page 53.76 wide.
void note_icon(QPainter& p, int size, const QColor& body, const QColor& accent) {
    p.setRenderHint(QPainter::Antialiasing);
    const qreal m = size * 0.08;
    QRectF page(m, m, size - 2 * m, size - 2 * m);
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawRoundedRect(page, size * 0.18, size * 0.18);
    p.setBrush(Qt::white);
    const qreal lw = size * 0.5, lh = size * 0.07;
    // Bar tops lie at 0.30, 0.46 and 0.62 of the size. The first two bars are 0.5 wide and the
    // last 0.35, so it ends at 0.60 instead of 0.75 and leaves room for the dot.
    for (int i = 0; i < 3; ++i)
        p.drawRoundedRect(QRectF(size * 0.25, size * (0.3 + i * 0.16), lw - (i == 2 ? size * 0.15 : 0), lh), lh / 2,
                          lh / 2);
    // The dot reaches from 0.58 to 0.86 of the size, so it slightly overlaps the last bar's end at
    // 0.60 and has to be painted after it.
    p.setBrush(accent);
    p.drawEllipse(QPointF(size * 0.72, size * 0.72), size * 0.14, size * 0.14);
}

// The two modes differ in colour alone: green with a light green dot when lite, blue with a yellow
// dot otherwise.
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
    // The gradient runs from the top left to the bottom right corner and its fill covers the whole
    // picture with opaque colour, which is why this image needs no clearing first.
    QLinearGradient bg(0, 0, 640, 360);
    bg.setColorAt(0, QColor("#123f7a"));
    bg.setColorAt(1, QColor("#2f7fd1"));
    p.fillRect(image.rect(), bg);
    // The shift puts the 120 pixel icon at x 60 to 180 and y 110 to 230. Without the restore, the
    // text rectangles below would be shifted by the same amount.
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

// The disc is 18 wide in a 20 pixel square; the one pixel margin keeps its smoothed edge from
// being cut off.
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
    // The corner is cut from (60, 8) to (78, 26), and closing the path adds the left edge. The
    // label's rectangle below spans the same x range, 20 to 78, so the text is centred on the
    // sheet.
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

// Eight dots stand still on a circle of radius 32 and only their opacity changes from frame to
// frame, which makes the bright spot travel. The ground is opaque white, so the half-transparent
// dots blend into it; a GIF cannot store partial transparency.
QImage loading_frame(int i, int frames) {
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int k = 0; k < 8; ++k) {
        // Dots are 45 degrees apart, and because y grows downwards a higher k lies further
        // clockwise.
        const double a = (k / 8.0) * 2 * M_PI;
        // How many steps ago the bright spot passed dot k. Adding frames keeps the left side of
        // the remainder from going negative: with 8 frames, i = 0 and k = 7 give 1, where -7 % 8
        // would be -7 and push the opacity above 255.
        const int age = (i - k + frames) % 8;
        // Opacity falls by 28 a step, from 255 at age 0 to 59 at age 7. In frame 2, dot 2 has 255,
        // dot 1 has 227 and dot 3, the next to light up, has 59.
        p.setBrush(QColor(31, 95, 168, 255 - age * 28));
        p.drawEllipse(QPointF(50 + 32 * std::cos(a), 50 + 32 * std::sin(a)), 8, 8);
    }
    return image;
}

const QColor kBlue("#1f5fa8");
const QColor kPale("#eaf2fc");
const QColor kGreen("#2e9e5b");
const QColor kRed("#d64541");
const QColor kGrey("#9aa3ad");
const QColor kGold("#f2b632");

// A sheet with a folded corner, in a square of `size`.
QPainterPath sheet(qreal size) {
    // The sheet takes 60% of the width and 84% of the height, centred. At size 64 it spans 12.8 to
    // 51.2 across and 5.12 to 58.88 down, with 12.8 cut off the corner.
    const qreal l = size * 0.2, r = size * 0.8, t = size * 0.08, b = size * 0.92, fold = size * 0.2;
    QPainterPath path;
    path.moveTo(l, t);
    path.lineTo(r - fold, t);
    path.lineTo(r, t + fold);
    path.lineTo(r, b);
    path.lineTo(l, b);
    path.closeSubpath();
    return path;
}

// A round badge in the lower right corner: a check mark or a cross.
void badge(QPainter& p, qreal size, const QColor& colour, bool check) {
    // The disc reaches 0.96 of the size and half its outline adds 0.02, so the badge just stays
    // inside the picture. Callers draw it last, since it covers part of what lies below.
    const QPointF c(size * 0.74, size * 0.74);
    const qreal r = size * 0.22;
    // The white outline sets the badge off from the picture under it.
    p.setPen(QPen(Qt::white, size * 0.04));
    p.setBrush(colour);
    p.drawEllipse(c, r, r);
    QPen mark(Qt::white, size * 0.07, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(mark);
    p.setBrush(Qt::NoBrush);
    if (check) {
        QPainterPath tick;
        // Offsets are fractions of the radius, with positive y pointing down: the stroke starts
        // left of the centre, dips to 0.4 r below it and rises to 0.4 r above it on the right.
        tick.moveTo(c + QPointF(-r * 0.5, 0));
        tick.lineTo(c + QPointF(-r * 0.1, r * 0.4));
        tick.lineTo(c + QPointF(r * 0.55, -r * 0.4));
        p.drawPath(tick);
    } else {
        const qreal d = r * 0.42;
        p.drawLine(c + QPointF(-d, -d), c + QPointF(d, d));
        p.drawLine(c + QPointF(-d, d), c + QPointF(d, -d));
    }
}

// The job table's state icons: a PDF sheet or a picture, finished (a check) or deleted.
QImage pdf_icon(bool finished) {
    const int s = 64;
    QImage image = canvas(s, s);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kBlue, 3));
    p.setBrush(kPale);
    p.drawPath(sheet(s));
    p.setPen(Qt::NoPen);
    p.setBrush(kRed);
    // The label starts at 0.1 of the size, left of the sheet's edge at 0.2, so it sticks out like
    // a tab. The badge, when drawn, hides its lower right corner.
    p.drawRoundedRect(QRectF(s * 0.1, s * 0.42, s * 0.6, s * 0.24), 3, 3);
    p.setPen(Qt::white);
    p.setFont(QFont(kFont, 9, QFont::Bold));
    p.drawText(QRectF(s * 0.1, s * 0.42, s * 0.6, s * 0.24), Qt::AlignCenter, QStringLiteral("PDF"));
    if (finished) badge(p, s, kGreen, true);
    return image;
}

QImage picture_icon(bool finished) {
    const int s = 64;
    QImage image = canvas(s, s);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(s * 0.1, s * 0.18, s * 0.8, s * 0.64);
    p.setPen(QPen(kBlue, 3));
    p.setBrush(kPale);
    p.drawRoundedRect(frame, 5, 5);
    p.setPen(Qt::NoPen);
    p.setBrush(kGold);
    p.drawEllipse(QPointF(s * 0.34, s * 0.37), s * 0.07, s * 0.07);
    p.setBrush(QColor("#4a8fd6"));
    QPainterPath hills;
    // The hills stay within 0.14 to 0.86 across and end at 0.78, inside the frame's 0.1 to 0.9 and
    // its bottom at 0.82, so they do not paint over the outline.
    hills.moveTo(s * 0.14, s * 0.78);
    hills.lineTo(s * 0.38, s * 0.5);
    hills.lineTo(s * 0.52, s * 0.64);
    hills.lineTo(s * 0.64, s * 0.46);
    hills.lineTo(s * 0.86, s * 0.78);
    hills.closeSubpath();
    p.drawPath(hills);
    if (finished) badge(p, s, kGreen, true);
    return image;
}

QImage deleted_icon() {
    const int s = 64;
    QImage image = canvas(s, s);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The dashes stay on the sheet, because badge sets pens of its own.
    p.setPen(QPen(kGrey, 3, Qt::DashLine));
    p.setBrush(QColor("#f1f3f5"));
    p.drawPath(sheet(s));
    badge(p, s, kRed, false);
    return image;
}

// A round sign: a white "!" on red, as the job table shows a failed decoding.
QImage error_sign(int s) {
    QImage image = canvas(s, s);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kRed);
    p.drawEllipse(QRectF(s * 0.06, s * 0.06, s * 0.88, s * 0.88));
    p.setBrush(Qt::white);
    // The exclamation mark is built from shapes and so does not depend on a font. At size 100 the
    // bar runs from y 22 to 60 and the dot from 65 to 79, leaving a gap of 5.
    p.drawRoundedRect(QRectF(s * 0.44, s * 0.22, s * 0.12, s * 0.38), s * 0.05, s * 0.05);
    p.drawEllipse(QPointF(s * 0.5, s * 0.72), s * 0.07, s * 0.07);
    return image;
}

// The working page's result: the finished document with a green check, or a red cross.
QImage result_picture(bool success) {
    const int s = 96;
    QImage image = canvas(s, s);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(success ? kBlue : kGrey, 3));
    p.setBrush(success ? kPale : QColor("#f1f3f5"));
    p.drawPath(sheet(s));
    p.setPen(QPen(success ? QColor("#9bbde3") : QColor("#c9ced4"), 4, Qt::SolidLine, Qt::RoundCap));
    // Four text lines from 0.28 to 0.58 of the height. The badge begins at 0.52, so it is painted
    // afterwards and covers the end of the last line.
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(s * 0.3, s * (0.28 + 0.1 * i)), QPointF(s * 0.62, s * (0.28 + 0.1 * i)));
    // The one flag chooses both the colour and the mark, so a green badge here has the check and a
    // red one the cross.
    badge(p, s, success ? kGreen : kRed, success);
    return image;
}

// The point buttons' coin: grey without a purchase, gold with one, gold with a star for members.
QImage point_icon(int kind) {
    const int s = 48;
    QImage image = canvas(s, s);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Kind 1 is grey and any other value is gold. Kind 3 alone gets the star, so kind 2 is the
    // plain gold coin.
    const QColor face = kind == 1 ? QColor("#c3c9cf") : kGold;
    const QColor rim = kind == 1 ? QColor("#8d969f") : QColor("#c98a12");
    p.setPen(QPen(rim, 3));
    p.setBrush(face);
    p.drawEllipse(QRectF(4, 4, 40, 40));
    p.setPen(rim.darker(130));
    p.setFont(QFont(kFont, 17, QFont::Bold));
    p.drawText(QRectF(4, 3, 40, 40), Qt::AlignCenter, QStringLiteral("P"));
    if (kind == 3) {
        QPainterPath star;
        const QPointF c(38, 10);
        // Ten corners, 36 degrees apart and starting straight up, alternate between radius 8.5 and
        // 3.5, which gives five points. Corner 0 is at (38, 1.5) and corner 1 at about (40.1,
        // 7.2).
        for (int i = 0; i < 10; ++i) {
            const double a = -M_PI / 2 + i * M_PI / 5;
            const double r = i % 2 ? 3.5 : 8.5;
            const QPointF q(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
            if (i == 0)
                star.moveTo(q);
            else
                star.lineTo(q);
        }
        star.closeSubpath();
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(kBlue);
        p.drawPath(star);
    }
    return image;
}

// The membership renewal: two arrows in a circle, blue when it renews by itself, grey when not.
QImage renewal_icon(bool on) {
    const int s = 32;
    QImage image = canvas(s, s);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = on ? kBlue : kGrey;
    p.setPen(QPen(c, 3.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    const QRectF ring(6, 6, 20, 20);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The arcs
    // cover 20 to 160 and 200 to 340 degrees, and the 40 degree gaps at the left and right take
    // the arrow heads.
    p.drawArc(ring, 20 * 16, 140 * 16);
    p.drawArc(ring, 200 * 16, 140 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    const auto head = [&p](QPointF tip, QPointF a, QPointF b) { p.drawPolygon(QPolygonF({tip, a, b})); };
    // The second head is the first turned half way round the centre (16, 16): the tip (6.5, 11)
    // becomes (25.5, 21). Move both together to keep the icon symmetrical.
    head(QPointF(6.5, 11), QPointF(1.5, 13.5), QPointF(9.5, 16.5));
    head(QPointF(25.5, 21), QPointF(30.5, 18.5), QPointF(22.5, 15.5));
    // The slash is painted last so that it crosses the arrows.
    if (!on) {
        p.setPen(QPen(kRed, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(7, 25), QPointF(25, 7));
    }
    return image;
}

// The top-up: a card with a lightning bolt, green when it tops up by itself, grey when by hand.
QImage top_up_icon(bool automatic) {
    const int s = 32;
    QImage image = canvas(s, s);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = automatic ? kGreen : kGrey;
    p.setPen(QPen(c, 2.5));
    p.setBrush(automatic ? QColor("#e3f5ea") : QColor("#f1f3f5"));
    p.drawRoundedRect(QRectF(3, 7, 26, 18), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRect(QRectF(3, 11, 26, 3.5));
    // The bolt runs down to y 29, past the card's lower edge at 25, so it is painted over the card
    // and its stripe. By hand, a short bar in the lower left takes its place.
    if (automatic) {
        p.setBrush(kGold);
        p.setPen(QPen(QColor("#c98a12"), 1));
        p.drawPolygon(QPolygonF({QPointF(19, 13), QPointF(13, 22), QPointF(17, 22), QPointF(15, 29), QPointF(22, 19),
                                 QPointF(18, 19), QPointF(20, 13)}));
    } else {
        p.setBrush(c);
        p.drawRoundedRect(QRectF(7, 18, 8, 3), 1.5, 1.5);
    }
    return image;
}

// One frame of the working animation: a sheet filling with lines while a pen moves along the
// line being typed.
QImage working_frame(int i, int frames) {
    const int s = 100;
    QImage image(s, s, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kBlue, 3));
    p.setBrush(kPale);
    p.drawPath(sheet(s));
    const int rows = 5;
    // Whole part: rows finished; fraction: how far the next one is. Frame 7 of 12 gives about
    // 2.92, so two rows are full and the third is 92% typed. The last frame reaches 4.58, so the
    // fifth row never fills before the loop restarts.
    const double progress = static_cast<double>(i) / frames * rows;  // lines typed so far
    p.setPen(QPen(QColor("#4a8fd6"), 5, Qt::SolidLine, Qt::RoundCap));
    QPointF caret;
    for (int r = 0; r < rows; ++r) {
        const double y = s * (0.3 + 0.12 * r);
        // The last row is shorter, 22 against 38, like the end of a paragraph.
        const double x0 = s * 0.3, full = s * (r == rows - 1 ? 0.22 : 0.38);
        const double part = std::clamp(progress - r, 0.0, 1.0);
        // The test keeps rows not yet begun empty; a line of no length would still leave a dot
        // because of the round caps.
        if (part > 0) p.drawLine(QPointF(x0, y), QPointF(x0 + full * part, y));
        // The pen belongs at the one row that is partly typed. With 12 frames and 5 rows, progress
        // is a whole number at frame 0 alone, so each later frame has such a row. Check this again
        // when changing either count.
        if (part > 0 && part < 1) caret = QPointF(x0 + full * part, y);
        // In frame 0 nothing is typed, so the pen waits at the start of the first row.
        if (r == 0 && part <= 0) caret = QPointF(x0, y);
    }
    // The pen, tip at the caret.
    p.save();
    // The pen is drawn with its tip at the origin and its body along positive x. The shift puts
    // the tip on the caret, and the turn by -35 degrees raises the body to the upper right, clear
    // of the row.
    p.translate(caret);
    p.rotate(-35);
    p.setPen(QPen(QColor("#b36b00"), 1.5));
    p.setBrush(kGold);
    p.drawRect(QRectF(2, -3.5, 24, 7));
    p.setBrush(QColor("#333333"));
    p.drawPolygon(QPolygonF({QPointF(0, 0), QPointF(5, -3.5), QPointF(5, 3.5)}));
    p.restore();
    return image;
}

// Qt picks the file format from the path's suffix. The folder must exist already, as saving does
// not create it.
bool save(const QImage& image, const QString& path) {
    if (image.save(path)) return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // Must be set before the application object is built, which is when Qt loads its platform
    // plugin. It lets the tool run without a display, while the object itself is needed for
    // drawing text.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Counted after the application object has taken Qt's own options out of argv, so only the
    // tool's arguments remain.
    if (argc < 2) {
        std::fprintf(stderr, "usage: draw_pictures FOLDER [FRAME_FOLDER]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString frames = argc > 2 ? QString::fromLocal8Bit(argv[2]) : out;
    bool ok = save(splash(QStringLiteral("")), out + "/splash.png");
    // The &= operator does not short-circuit, so a failed write is remembered but the remaining
    // pictures are still drawn and saved.
    ok &= save(icon(64, false), out + "/xhql.png");
    ok &= save(icon(64, false), out + "/xhql.ico");
    ok &= save(icon(64, true), out + "/토비토비노트_lite.png");
    ok &= save(help_mark(), out + "/help.png");
    ok &= save(file_choice(), out + "/파업전.png");
    ok &= save(pdf_icon(false), out + "/pdf.png");
    ok &= save(pdf_icon(true), out + "/pdf_f.png");
    ok &= save(picture_icon(false), out + QStringLiteral("/이미지.png"));
    ok &= save(picture_icon(true), out + QStringLiteral("/이미지완.png"));
    ok &= save(deleted_icon(), out + "/del.png");
    ok &= save(error_sign(100), out + QStringLiteral("/icons8-오류-100.png"));
    ok &= save(result_picture(true), out + "/suc.png");
    ok &= save(result_picture(false), out + "/fai.png");
    for (int kind = 1; kind <= 3; ++kind) ok &= save(point_icon(kind), out + QString("/point%1.png").arg(kind));
    ok &= save(renewal_icon(false), out + QStringLiteral("/멤버권갱신.png"));
    ok &= save(renewal_icon(true), out + QStringLiteral("/멤버권갱신2.png"));
    ok &= save(top_up_icon(false), out + QStringLiteral("/자동충전.png"));
    ok &= save(top_up_icon(true), out + QStringLiteral("/자동충전2.png"));
    // Eight frames match the eight dots, so frame 7 leads back to frame 0 without a jump.
    for (int i = 0; i < 8; ++i) ok &= save(loading_frame(i, 8), frames + QString("/loading_%1.png").arg(i));
    // Numbers are padded to two digits, working_00 to working_11, so sorting by name keeps the
    // frame order.
    for (int i = 0; i < 12; ++i)
        ok &= save(working_frame(i, 12), frames + QString("/working_%1.png").arg(i, 2, 10, QChar('0')));
    return ok ? 0 : 1;
}
