#!/usr/bin/env python3
"""Writes the main window's form data/ui_img/토비토비노트.ui from app/mainwin/form/manifest.json.

The manifest lists every widget of the form with its class, texts and initial values, nested the way the
window shows them: tab widgets with their tabs, stacked widgets with their pages, and inside them group boxes
("box"), rows ("row") and grid or form layouts ("layout"); a page's "stretch" shares the room left over among
its items. Sizes are least and most sizes ("minw", "maxh", ...) and size policies ("policy": [horizontal,
vertical]). Run it after changing the manifest; the result is committed and checked against the manifest by
the form test, and the window's layout test shows whether every page still fits the window at the sizes
members use.
"""
import json
import sys
from pathlib import Path
from xml.sax.saxutils import escape

ROOT = Path(__file__).resolve().parent.parent
MANIFEST = ROOT / "app/mainwin/form/manifest.json"
OUTPUT = ROOT / "data/ui_img/토비토비노트.ui"

HELP_STYLE = "color: #1a5fb4; text-decoration: underline;"


class Writer:
    def __init__(self):
        self.out = []
        self.counter = 0

    def auto(self, prefix):
        self.counter += 1
        return f"{prefix}_{self.counter}"

    def line(self, depth, text):
        self.out.append("  " * depth + text)

    def prop(self, depth, name, kind, value):
        if kind == "string":
            body = f"<string>{escape(str(value))}</string>"
        elif kind == "bool":
            body = f"<bool>{'true' if value else 'false'}</bool>"
        elif kind == "number":
            body = f"<number>{int(value)}</number>"
        elif kind == "enum":
            body = f"<enum>{value}</enum>"
        elif kind == "set":
            body = f"<set>{value}</set>"
        else:
            body = value
        self.line(depth, f'<property name="{name}">{body}</property>')

    def size_props(self, d, item):
        if "policy" in item:
            h, v = item["policy"]
            self.prop(d, "sizePolicy", "raw",
                      f'<sizepolicy hsizetype="{h}" vsizetype="{v}"><horstretch>0</horstretch>'
                      "<verstretch>0</verstretch></sizepolicy>")
        if "minw" in item or "minh" in item:
            self.prop(d, "minimumSize", "raw",
                      f"<size><width>{item.get('minw', 0)}</width><height>{item.get('minh', 0)}</height></size>")
        if "maxw" in item or "maxh" in item:
            self.prop(d, "maximumSize", "raw",
                      f"<size><width>{item.get('maxw', 16777215)}</width><height>{item.get('maxh', 16777215)}</height></size>")

    def widget(self, d, item):
        cls, name = item["class"], item["name"]
        self.line(d, f'<widget class="{cls}" name="{name}">')
        p = d + 1
        self.size_props(p, item)
        if "font" in item:
            f = item["font"]
            parts = ""
            if "pt" in f:
                parts += f"<pointsize>{f['pt']}</pointsize>"
            if f.get("bold"):
                parts += "<weight>75</weight><bold>true</bold>"
            self.prop(p, "font", "raw", f"<font>{parts}</font>")
        if item.get("hidden"):
            self.prop(p, "visible", "bool", False)
        if "tip" in item:
            self.prop(p, "toolTip", "string", item["tip"])
        if cls == "QLabel":
            self.prop(p, "text", "string", item.get("text", ""))
            if item.get("rich"):
                self.prop(p, "textFormat", "enum", "Qt::RichText")
            if item.get("wrap"):
                self.prop(p, "wordWrap", "bool", True)
            if item.get("align") == "center":
                self.prop(p, "alignment", "set", "Qt::AlignCenter")
            if "pixmap" in item:
                self.prop(p, "pixmap", "raw", f"<pixmap>{item['pixmap']}</pixmap>")
            if item.get("help"):
                self.prop(p, "styleSheet", "string", HELP_STYLE)
        elif cls in ("QPushButton", "QCommandLinkButton", "QCheckBox"):
            self.prop(p, "text", "string", item.get("text", ""))
            if "description" in item:
                self.prop(p, "description", "string", item["description"])
            if item.get("checkable"):
                self.prop(p, "checkable", "bool", True)
            if "checked" in item:
                self.prop(p, "checked", "bool", item["checked"])
            if item.get("autoexclusive"):
                self.prop(p, "autoExclusive", "bool", True)
            if item.get("flat"):
                self.prop(p, "flat", "bool", True)
            if item.get("default"):
                self.prop(p, "default", "bool", True)
            if "icon" in item:
                self.prop(p, "icon", "raw", f"<iconset><normaloff>{item['icon']}</normaloff></iconset>")
            if "iconsize" in item:
                s = item["iconsize"]
                self.prop(p, "iconSize", "raw", f"<size><width>{s}</width><height>{s}</height></size>")
        elif cls == "QLineEdit":
            if "text" in item:
                self.prop(p, "text", "string", item["text"])
            if item.get("readonly"):
                self.prop(p, "readOnly", "bool", True)
            if "placeholder" in item:
                self.prop(p, "placeholderText", "string", item["placeholder"])
            if item.get("echo"):
                self.prop(p, "echoMode", "enum", f"QLineEdit::{item['echo']}")
        elif cls == "QSlider":
            self.prop(p, "orientation", "enum", f"Qt::{item.get('orientation', 'Horizontal')}")
            self.prop(p, "minimum", "number", item["min"])
            self.prop(p, "maximum", "number", item["max"])
            self.prop(p, "value", "number", item["value"])
        elif cls == "QComboBox":
            for text in item.get("items", []):
                self.line(p, f'<item><property name="text"><string>{escape(text)}</string></property></item>')
            if "current" in item:
                self.prop(p, "currentIndex", "number", item["current"])
        elif cls in ("QTableWidget", "QTableView"):
            for header in item.get("headers", []):
                self.line(p, f'<column><property name="text"><string>{escape(header)}</string></property></column>')
            self.line(p, '<attribute name="horizontalHeaderStretchLastSection"><bool>true</bool></attribute>')
        elif cls == "QTabWidget":
            for tab in item["tabs"]:
                self.line(p, f'<widget class="QWidget" name="{tab["name"]}">')
                self.line(p + 1, f'<attribute name="title"><string>{escape(tab["title"])}</string></attribute>')
                self.layout(p + 1, "v", tab["items"])
                self.line(p, "</widget>")
        elif cls == "QStackedWidget":
            for page in item["pages"]:
                self.line(p, f'<widget class="QWidget" name="{page["name"]}">')
                self.layout(p + 1, "v", page["items"], stretch=page.get("stretch"))
                self.line(p, "</widget>")
        self.line(d, "</widget>")

    def group(self, d, item):
        name = item.get("name") or self.auto("groupBox_form")
        self.line(d, f'<widget class="QGroupBox" name="{name}">')
        self.size_props(d + 1, item)
        self.prop(d + 1, "title", "string", item["box"])
        self.layout(d + 1, item.get("layout", "v"), item["items"], item.get("cols", 2))
        self.line(d, "</widget>")

    def element(self, d, item, attrs=""):
        """One layout item: a widget, group box, nested layout or spacer."""
        self.line(d, f"<item{attrs}>")
        if "spacer" in item:
            vertical = item["spacer"] == "v"
            self.line(d + 1, f'<spacer name="{self.auto("spacer")}">')
            self.prop(d + 2, "orientation", "enum", "Qt::Vertical" if vertical else "Qt::Horizontal")
            # A spacer only takes room that is left over; it asks for none.
            self.prop(d + 2, "sizeHint", "raw", "<size><width>0</width><height>0</height></size>")
            self.line(d + 1, "</spacer>")
        elif "box" in item:
            self.group(d + 1, item)
        elif "row" in item:
            self.layout(d + 1, "h", item["row"], widget_owned=False)
        elif "layout" in item and "class" not in item:
            self.layout(d + 1, item["layout"], item["items"], item.get("cols", 2), widget_owned=False)
        else:
            self.widget(d + 1, item)
        self.line(d, "</item>")

    def layout(self, d, kind, items, cols=2, widget_owned=True, stretch=None):
        cls = {"v": "QVBoxLayout", "h": "QHBoxLayout", "grid": "QGridLayout", "form": "QFormLayout"}[kind]
        # "stretch": how the room left over is shared among the items, in their order.
        shares = f' stretch="{",".join(str(n) for n in stretch)}"' if stretch else ""
        self.line(d, f'<layout class="{cls}" name="{self.auto("layout")}"{shares}>')
        if kind == "form":
            for row, item in enumerate(items):
                caption = {"class": "QLabel", "name": self.auto("caption"), "text": item.get("caption", "")}
                self.element(d + 1, caption, f' row="{row}" column="0"')
                body = {k: v for k, v in item.items() if k != "caption"}
                self.element(d + 1, body, f' row="{row}" column="1"')
        elif kind == "grid":
            for i, item in enumerate(items):
                self.element(d + 1, item, f' row="{i // cols}" column="{i % cols}"')
        else:
            for item in items:
                self.element(d + 1, item)
        self.line(d, "</layout>")


def main():
    m = json.loads(MANIFEST.read_text(encoding="utf-8"))
    w = Writer()
    win = m["window"]
    w.line(0, '<?xml version="1.0" encoding="UTF-8"?>')
    w.line(0, '<ui version="4.0">')
    w.line(1, f'<class>{win["name"]}</class>')
    w.line(1, f'<widget class="QMainWindow" name="{win["name"]}">')
    w.prop(2, "geometry", "raw", f'<rect><x>0</x><y>0</y><width>{win["width"]}</width><height>{win["height"]}</height></rect>')
    w.prop(2, "minimumSize", "raw", "<size><width>1024</width><height>720</height></size>")
    w.prop(2, "windowTitle", "string", win["title"])
    w.prop(2, "font", "raw", f'<font><family>{win["font"]}</family><pointsize>{win["pt"]}</pointsize></font>')
    w.line(2, '<widget class="QWidget" name="centralwidget">')
    w.layout(3, "v", m["central"])
    w.line(2, "</widget>")
    w.line(2, '<widget class="QMenuBar" name="menubar">')
    for i, menu in enumerate(m["menus"]):
        w.line(3, f'<widget class="QMenu" name="menu_{i}">')
        w.prop(4, "title", "string", menu["title"])
        for a in menu["actions"]:
            w.line(4, '<addaction name="separator"/>' if a == "-" else f'<addaction name="{a}"/>')
        w.line(3, "</widget>")
    for i, _ in enumerate(m["menus"]):
        w.line(3, f'<addaction name="menu_{i}"/>')
    w.line(2, "</widget>")
    if win.get("statusbar", True):
        w.line(2, '<widget class="QStatusBar" name="statusbar"/>')
    for action in m["actions"]:
        w.line(2, f'<action name="{action["name"]}">')
        w.prop(3, "text", "string", action["text"])
        w.line(2, "</action>")
    w.line(1, "</widget>")
    w.line(1, "<resources/>")
    w.line(1, "<connections/>")
    w.line(0, "</ui>")
    OUTPUT.parent.mkdir(parents=True, exist_ok=True)
    OUTPUT.write_text("\n".join(w.out) + "\n", encoding="utf-8")
    print(f"wrote {OUTPUT.relative_to(ROOT)}", file=sys.stderr)


if __name__ == "__main__":
    main()
