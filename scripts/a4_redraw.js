// mutool run scripts/a4_redraw.js IN.pdf OUT.pdf [--time]
// The A4 redraw done by mutool itself, as the benchmark's yardstick: every
// page shown as a form object scaled into an A4 sheet (842 x 595 for pages
// rotated 90 or 270), centred, with the page's rotation set again.
function inherited(obj, key) {
    for (var o = obj; o && !o.isNull(); o = o.get("Parent")) {
        var v = o.get(key);
        if (v && !v.isNull()) return v;
    }
    return null;
}
var started = Date.now();
var src = new PDFDocument(scriptArgs[0]);
var out = new PDFDocument();
var map = out.newGraftMap();
var n = src.countPages();
for (var i = 0; i < n; ++i) {
    var page = src.findPage(i);
    var rot = inherited(page, "Rotate");
    var rotation = (((rot ? rot.valueOf() : 0) % 360) + 360) % 360;
    var box = inherited(page, "CropBox") || inherited(page, "MediaBox");
    var x0 = box.get(0).valueOf(), y0 = box.get(1).valueOf(), x1 = box.get(2).valueOf(), y1 = box.get(3).valueOf();
    var w = x1 - x0, h = y1 - y0;
    var sideways = rotation == 90 || rotation == 270;
    var tw = sideways ? 842 : 595, th = sideways ? 595 : 842;
    var s = Math.min(tw / w, th / h);
    var ox = (tw - w * s) / 2, oy = (th - h * s) / 2;
    var contents = page.get("Contents");
    var buf = new Buffer();
    if (contents.isArray()) {
        for (var k = 0; k < contents.length; ++k) { buf.writeBuffer(contents.get(k).readStream()); buf.writeByte(10); }
    } else if (contents.isStream()) {
        buf.writeBuffer(contents.readStream());
    }
    var res = inherited(page, "Resources");
    var form = out.addStream(buf, {
        Type: "XObject", Subtype: "Form", BBox: [x0, y0, x1, y1],
        Resources: res ? map.graftObject(res) : out.newDictionary()
    });
    var e = ox - s * x0, f = th - oy - h * s - s * y0;
    var sheet = out.addPage([0, 0, tw, th], rotation, { XObject: { Fm0: form } },
        "q " + s + " 0 0 " + s + " " + e + " " + f + " cm /Fm0 Do Q\n");
    out.insertPage(-1, sheet);
}
out.save(scriptArgs[1], "");
// With --time: the milliseconds from opening the input to the saved output,
// without mutool's own start-up.
if (scriptArgs[2] == "--time") print(Date.now() - started);
