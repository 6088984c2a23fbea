/*
 * Walks a widget tree from the root down and appends one line of text for each fault it finds, so
 * an empty list means that none was found. For each widget, walk() first has check_texts() pick
 * the check for its class, then compares the visible children with their layout and with each
 * other, and then goes down into them. The checks share only the output list. Sizes are read as
 * they stand, so the window has to be shown and laid out before the call.
 */
#pragma once
// What a person would see as a broken layout, measured on the widgets shown:
// a widget over a sibling, a widget squeezed below the least size its layout
// promises it, an item view's cell widget outside its cell, and a text wider
// (or, word-wrapped, taller) than the room its widget draws it in. Texts are
// measured with the widget's own font metrics against its geometry.
//
//     const QStringList faults = tovi::test::layout_faults(&window);
//     EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
//
// Header-only: a test that includes it links Qt Widgets itself.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTextDocument>
#include <QToolButton>
#include <QWidget>
#include <QtMath>
#include <algorithm>

namespace tovi::test {

namespace layout_detail {

// Builds a path up to the nearest named ancestor, with class names for the unnamed steps: an
// unnamed QLabel in a box named "form" gives "form/QLabel". Names with the "qt_" prefix, which Qt
// gives to its own inner widgets, count as unnamed. The window is left out, so a window passed in
// gives an empty string.
inline QString name_of(const QWidget* w) {
    QString path;
    for (const QWidget* p = w; p && !p->isWindow(); p = p->parentWidget()) {
        if (!p->objectName().isEmpty() && !p->objectName().startsWith(QLatin1String("qt_"))) {
            path = p->objectName() + (path.isEmpty() ? QString() : QStringLiteral("/") + path);
            break;
        }
        path = QString::fromLatin1(p->metaObject()->className()) + (path.isEmpty() ? QString() : "/" + path);
    }
    return path;
}

inline QString size_text(QSize s) { return QStringLiteral("%1x%2").arg(s.width()).arg(s.height()); }

// Gives the text as it is drawn, without mnemonic markers: "&Save && close" becomes "Save &
// close". The doubled ampersand is parked as \x01 first, or the removal of the single ones would
// take it too.
inline QString plain(QString text) {
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// The width of the widest line. horizontalAdvance() measures a string as one line, so text with
// line feeds has to be split first.
inline int text_width(const QFontMetrics& fm, const QString& text) {
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

// The least size a layout gives `w`, as Qt's layouts compute it.
inline QSize least_size(const QWidget* w) {
    const QSizePolicy sp = w->sizePolicy();
    const QSize hint = w->sizeHint();
    const QSize min_hint = w->minimumSizeHint();
    QSize s(0, 0);
    // Without the shrink flag (Fixed, Minimum) the size hint is the floor; with it (Preferred,
    // Expanding) the widget may go down to its minimum hint. For a hint of 80 and a minimum hint
    // of 50 that is 80 against 50. An Ignored direction stays at 0.
    if (sp.horizontalPolicy() != QSizePolicy::Ignored)
        s.setWidth((int(sp.horizontalPolicy()) & int(QSizePolicy::ShrinkFlag))
                       ? min_hint.width()
                       : std::max(hint.width(), min_hint.width()));
    if (sp.verticalPolicy() != QSizePolicy::Ignored)
        s.setHeight((int(sp.verticalPolicy()) & int(QSizePolicy::ShrinkFlag))
                        ? min_hint.height()
                        : std::max(hint.height(), min_hint.height()));
    // The order matters: the maximum caps the hints, then an explicit minimum replaces the result,
    // even when it is the smaller. A Fixed widget with a hint of 80 and a minimum width of 40
    // gives 40.
    s = s.boundedTo(w->maximumSize());
    if (w->minimumWidth() > 0) s.setWidth(w->minimumWidth());
    if (w->minimumHeight() > 0) s.setHeight(w->minimumHeight());
    // Lifts negative values to 0; a plain widget without a layout has the size hint (-1, -1).
    return s.expandedTo(QSize(0, 0));
}

// Looks into nested layouts too, because a widget in an inner row is still a direct child of the
// same parent widget. A null layout gives false, which makes walk() pass over the size checks for
// children placed by hand.
inline bool in_layout_tree(const QLayout* layout, const QWidget* w) {
    if (!layout) return false;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == w) return true;
        if (item->layout() && in_layout_tree(item->layout(), w)) return true;
    }
    return false;
}

// Room of a label's text: its contents less margin and indent.
inline void check_label(const QLabel* l, QStringList& out) {
    if (l->text().isEmpty() || !l->pixmap(Qt::ReturnByValue).isNull() || l->movie()) return;
    QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
    // Only a positive indent narrows the room; QLabel's default is -1.
    if (l->indent() > 0) room.adjust(l->indent(), 0, 0, 0);
    const bool rich =
        l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
    QSize need;
    if (rich) {
        QTextDocument doc;
        doc.setDefaultFont(l->font());
        doc.setDocumentMargin(0);
        doc.setHtml(l->text());
        // Setting the text width makes the document wrap, so long text shows up as height. Without
        // wrapping, idealWidth() gives the width the lines want.
        if (l->wordWrap()) doc.setTextWidth(room.width());
        need = QSize(qCeil(l->wordWrap() ? doc.size().width() : doc.idealWidth()), qCeil(doc.size().height()));
    } else if (l->wordWrap()) {
        // 100000 is a height no label comes near, so the box can grow down as far as the wrapping
        // needs. The width is kept at 1 or more in case the margins leave nothing. A single word
        // wider than the room can still make the result wider than the room.
        need = l->fontMetrics()
                   .boundingRect(QRect(0, 0, std::max(1, room.width()), 100000), Qt::TextWordWrap, l->text())
                   .size();
    } else {
        // The lines' height as Qt lays them out: Hangul set in a fall-back
        // font can take less than the widget font's own height.
        const QRect lines =
            l->fontMetrics().boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft | Qt::AlignTop, l->text());
        need = QSize(text_width(l->fontMetrics(), l->text()), lines.height());
    }
    if (need.width() > room.width() || need.height() > room.height())
        out << QStringLiteral("%1: text \"%2\" needs %3, has %4")
                   .arg(name_of(l), l->text().left(60), size_text(need), size_text(room.size()));
}

// A command link button draws its bold title on one line right of the icon
// and its description word-wrapped below it.
inline void check_command_link(const QCommandLinkButton* b, QStringList& out) {
    const int left = b->icon().actualSize(b->iconSize()).width() + 7 + 6;
    const int right = 4, top = 10, bottom = 10;
    QFont title_font = b->font();
    title_font.setBold(true);
    // The family comes from the widget's font but the size is fixed here, so a change of the
    // widget's font size does not change what is measured.
    title_font.setPointSizeF(9.0);
    QFont description_font = b->font();
    description_font.setPointSizeF(9.0);
    const QFontMetrics tf(title_font), df(description_font);
    // A button 200 px wide whose icon is drawn 20 px wide has left = 33 and right = 4, which
    // leaves 163 px for the title and the description.
    const int room = b->width() - left - right;
    const int title = tf.horizontalAdvance(plain(b->text()));
    if (title > room)
        out << QStringLiteral("%1: title \"%2\" needs %3 px, has %4")
                   .arg(name_of(b), plain(b->text()))
                   .arg(title)
                   .arg(room);
    if (!b->description().isEmpty()) {
        const QRect text = df.boundingRect(QRect(0, 0, std::max(1, room), 100000), Qt::TextWordWrap, b->description());
        // The description gets what is left under one title line: at a height of 60 and a title
        // line of 15 that is 60 - 10 - 15 - 10 = 25 px.
        const int height_room = b->height() - top - tf.height() - bottom;
        if (text.width() > room || text.height() > height_room)
            out << QStringLiteral("%1: description \"%2\" needs %3, has %4x%5")
                       .arg(name_of(b), b->description(), size_text(text.size()))
                       .arg(room)
                       .arg(height_room);
    }
}

inline void check_button(const QAbstractButton* b, QStringList& out) {
    if (b->text().isEmpty() && b->icon().isNull()) return;
    // Has to come before the push button branch: QCommandLinkButton derives from QPushButton and
    // would be measured there as a single text without its description.
    if (auto* link = qobject_cast<const QCommandLinkButton*>(b)) return check_command_link(link, out);
    QStyleOptionButton opt;
    // The style works out its rectangles from the option alone where it can, so the option needs
    // the widget's rectangle and state from initFrom(). Text and icon are not part of that and are
    // set by hand.
    opt.initFrom(b);
    opt.text = b->text();
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    QRect room;
    int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
    // The contents rectangle of these two leaves out the box or circle, so the label is compared
    // with its own room only.
    if (qobject_cast<const QCheckBox*>(b) || qobject_cast<const QRadioButton*>(b)) {
        room = b->style()->subElementRect(
            qobject_cast<const QCheckBox*>(b) ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &opt, b);
    } else if (auto* push = qobject_cast<const QPushButton*>(b)) {
        if (push->isFlat()) opt.features |= QStyleOptionButton::Flat;
        room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
    } else {
        // Other button classes are given their whole rectangle. Tool buttons do not get here
        // through check_texts(), which returns before the call.
        room = b->rect();
    }
    // Icon and text stand side by side: widths add up, while the height is the larger of the two.
    // A 50 px text with a 16 px icon needs 50 + 16 + 4 = 70 px.
    const QSize need(text_width(b->fontMetrics(), plain(b->text())) + icon,
                     std::max(b->fontMetrics().height(), b->icon().isNull() ? 0 : b->iconSize().height()));
    if (need.width() > room.width() || need.height() > room.height())
        out << QStringLiteral("%1: text \"%2\" needs %3, has %4")
                   .arg(name_of(b), plain(b->text()), size_text(need), size_text(room.size()));
}

inline void check_group_box(const QGroupBox* g, QStringList& out) {
    if (g->title().isEmpty()) return;
    const int need = g->fontMetrics().horizontalAdvance(plain(g->title()));
    // 12 px of the width are kept from the title, so a box 100 px wide passes titles of up to 88
    // px.
    if (need > g->width() - 12)
        out << QStringLiteral("%1: title \"%2\" needs %3 px, has %4")
                   .arg(name_of(g), g->title())
                   .arg(need)
                   .arg(g->width() - 12);
}

inline void check_tab_bar(const QTabBar* bar, const QString& owner, QStringList& out) {
    // QTabBar keeps its scroll arrows as child tool buttons and shows them when the tabs need more
    // room than the bar has. Both arrows give the same line, which layout_faults() reduces to one.
    for (QToolButton* scroll : bar->findChildren<QToolButton*>())
        if (scroll->isVisible()) out << QStringLiteral("%1: tabs do not fit, the bar scrolls").arg(owner);
    for (int i = 0; i < bar->count(); ++i) {
        if (!bar->isTabVisible(i)) continue;
        QFont bold = bar->font();
        bold.setBold(true);
        const int icon = bar->tabIcon(i).isNull() ? 0 : bar->iconSize().width() + 4;
        const int need = QFontMetrics(bold).horizontalAdvance(plain(bar->tabText(i))) + icon;
        // tabText() returns the full text even when the bar draws it shortened with an ellipsis,
        // so a shortened tab is caught here.
        if (need > bar->tabRect(i).width())
            out << QStringLiteral("%1: tab \"%2\" needs %3 px, has %4")
                       .arg(owner, bar->tabText(i))
                       .arg(need)
                       .arg(bar->tabRect(i).width());
    }
}

// Header sections are drawn in bold with the style's margin on each side.
inline void check_header(const QHeaderView* h, const QString& owner, QStringList& out) {
    if (!h->isVisible() || !h->model()) return;
    QFont bold = h->font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    const int margin = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    const int mark = h->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, h);
    const int sections = h->orientation() == Qt::Horizontal ? h->model()->columnCount(h->rootIndex())
                                                            : h->model()->rowCount(h->rootIndex());
    // s is a logical index, which headerData(), sectionSize() and isSectionHidden() all take, so a
    // section the user has moved is still matched with its own text.
    for (int s = 0; s < sections; ++s) {
        if (h->isSectionHidden(s)) continue;
        const QString text = h->model()->headerData(s, h->orientation(), Qt::DisplayRole).toString();
        if (text.isEmpty()) continue;
        int need = text_width(fm, text) + margin;
        // margin already counts both sides. With a text of 60, a margin of 8 and a mark of 10, the
        // need is 68 without the sort arrow and 60 + 8 + 10 + 8 = 86 with it.
        if (h->isSortIndicatorShown() && h->sortIndicatorSection() == s) need += mark + margin;
        // In a vertical header sectionSize() is the height of a row, so the room for the text is
        // the width of the header itself.
        const int room = h->orientation() == Qt::Horizontal ? h->sectionSize(s) : h->width();
        if (need > room)
            out << QStringLiteral("%1: header \"%2\" needs %3 px, has %4").arg(owner, text).arg(need).arg(room);
    }
}

// Cell texts with the view's margins; cell widgets inside their cells.
inline void check_item_view(const QAbstractItemView* v, QStringList& out) {
    const QAbstractItemModel* m = v->model();
    if (!m) return;
    const int margin = 2 * (v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1);
    // Goes through the rows directly under the view's root index; in a tree, the children of those
    // rows are not measured.
    for (int r = 0; r < m->rowCount(v->rootIndex()); ++r) {
        for (int c = 0; c < m->columnCount(v->rootIndex()); ++c) {
            const QModelIndex index = m->index(r, c, v->rootIndex());
            const QRect cell = v->visualRect(index);
            // A cell in a hidden row or column has no rectangle and is passed over.
            if (cell.isEmpty()) continue;
            if (QWidget* inside = v->indexWidget(index)) {
                // Both rectangles are in viewport coordinates, so they compare without mapping.
                // The cell is grown by one pixel on each side, which passes a widget that reaches
                // just that far over the edge.
                if (inside->isVisible() && !cell.adjusted(-1, -1, 1, 1).contains(inside->geometry()))
                    out << QStringLiteral("%1: cell widget at %2,%3 is %4 outside its cell %5")
                               .arg(name_of(v))
                               .arg(r)
                               .arg(c)
                               .arg(size_text(inside->size()), size_text(cell.size()));
                // The item's text is not measured under a cell widget. The widget's own text is,
                // if it is visible, when walk() comes down to it through the viewport.
                continue;
            }
            const QString text = m->data(index, Qt::DisplayRole).toString();
            if (text.isEmpty()) continue;
            const QVariant font = m->data(index, Qt::FontRole);
            // A font from the model wins over the view's. When the model gives none, the empty
            // QVariant cannot convert to QFont and the view's font is used.
            const QFontMetrics fm(font.canConvert<QFont>() ? font.value<QFont>() : v->font());
            int need = text_width(fm, text) + margin;
            if (!m->data(index, Qt::DecorationRole).isNull()) need += v->iconSize().width() + margin;
            if (need > cell.width())
                out << QStringLiteral("%1: cell %2,%3 \"%4\" needs %5 px, has %6")
                           .arg(name_of(v))
                           .arg(r)
                           .arg(c)
                           .arg(text)
                           .arg(need)
                           .arg(cell.width());
        }
    }
}

// Picks at most one check, and the order of the tests counts. QHeaderView is itself a
// QAbstractItemView, so it is tested for first; in the item view branch it would get no check at
// all.
inline void check_texts(const QWidget* w, QStringList& out) {
    if (auto* l = qobject_cast<const QLabel*>(w)) return check_label(l, out);
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) {
        // Tool buttons get no text check, but walk() still compares their size and overlaps.
        if (qobject_cast<const QToolButton*>(b)) return;
        return check_button(b, out);
    }
    if (auto* g = qobject_cast<const QGroupBox*>(w)) return check_group_box(g, out);
    if (auto* bar = qobject_cast<const QTabBar*>(w)) return check_tab_bar(bar, name_of(w), out);
    // A header is an inner part of its view, so its faults are reported under the name of the
    // parent.
    if (auto* h = qobject_cast<const QHeaderView*>(w)) return check_header(h, name_of(w->parentWidget()), out);
    if (auto* v = qobject_cast<const QAbstractItemView*>(w)) {
        if (!qobject_cast<const QHeaderView*>(w)) check_item_view(v, out);
        return;
    }
    if (auto* bar = qobject_cast<const QProgressBar*>(w)) {
        if (!bar->isTextVisible() || bar->text().isEmpty()) return;
        // text() is the finished string, such as "40%", not the format pattern, so the result
        // depends on the value at the time of the call.
        const int need = bar->fontMetrics().horizontalAdvance(bar->text());
        if (need > bar->width() - 4)
            out << QStringLiteral("%1: text \"%2\" needs %3 px, has %4")
                       .arg(name_of(w), bar->text())
                       .arg(need)
                       .arg(bar->width() - 4);
        return;
    }
    if (auto* combo = qobject_cast<const QComboBox*>(w)) {
        if (combo->currentText().isEmpty()) return;
        QStyleOptionComboBox opt;
        opt.initFrom(combo);
        opt.editable = combo->isEditable();
        opt.currentText = combo->currentText();
        // The edit field leaves out the arrow and the frame. Only the current entry is compared
        // with it; longer entries in the list do not count.
        const QRect room =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo);
        const int need = combo->fontMetrics().horizontalAdvance(combo->currentText());
        if (need > room.width())
            out << QStringLiteral("%1: text \"%2\" needs %3 px, has %4")
                       .arg(name_of(w), combo->currentText())
                       .arg(need)
                       .arg(room.width());
    }
}

inline void walk(const QWidget* w, QStringList& out) {
    check_texts(w, out);
    QList<const QWidget*> shown;
    for (QObject* o : w->children()) {
        auto* child = qobject_cast<QWidget*>(o);
        // children() also holds layouts and other objects that are not widgets, for which the cast
        // gives null. Dialogs and popups are windows with a place of their own on the screen, so
        // they are left out. A hidden child is left out with all that is below it.
        if (!child || child->isWindow() || !child->isVisible()) continue;
        shown << child;
    }
    // A main window places its bars and central widget itself; its layout lists no items.
    const QLayout* layout = qobject_cast<const QMainWindow*>(w) ? nullptr : w->layout();
    for (int i = 0; i < shown.size(); ++i) {
        const QWidget* a = shown[i];
        if (in_layout_tree(layout, a)) {
            const QSize least = least_size(a);
            // A leaf whose height follows its width (wrapped text) needs that
            // height; a container's own preferred height for a width is no minimum.
            const bool leaf =
                !a->layout() && a->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).isEmpty();
            const int need_height = a->hasHeightForWidth() && leaf ? a->heightForWidth(a->width()) : least.height();
            if (a->width() < least.width() || a->height() < need_height)
                out << QStringLiteral("%1: squeezed to %2, needs %3")
                           .arg(name_of(a), size_text(a->size()), size_text(QSize(least.width(), need_height)));
            // geometry() is in the coordinates of the parent, as rect() of the parent is, so the
            // two can be compared directly.
            if (!w->rect().contains(a->geometry()))
                out << QStringLiteral("%1: reaches outside %2").arg(name_of(a), name_of(w));
        }
        // Starting at i + 1 reports a pair once. Children outside the layout take part as well.
        // Widgets that only touch pass: one that covers x = 0 to 99 and one that begins at 100
        // have an empty intersection.
        for (int j = i + 1; j < shown.size(); ++j) {
            const QRect both = a->geometry().intersected(shown[j]->geometry());
            if (!both.isEmpty())
                out << QStringLiteral("%1 overlaps %2 by %3")
                           .arg(name_of(a), name_of(shown[j]), size_text(both.size()));
        }
    }
    for (const QWidget* child : shown) walk(child, out);
}

}  // namespace layout_detail

// Every fault of the widgets shown inside `root` (itself included), one line each.
inline QStringList layout_faults(const QWidget* root) {
    QStringList out;
    layout_detail::walk(root, out);
    // Two unnamed siblings of one class can give the same line, so the length of the list is not a
    // count of faulty widgets.
    out.removeDuplicates();
    return out;
}

}  // namespace tovi::test
