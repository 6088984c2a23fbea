// Prints what an independent reader sees in an HWP file, as JSON:
//   node tests/rhwp/describe.mjs file.hwp
// {pages, pageDef, columnDef, pageTexts, controls: [{id, list, para, pos}],
//  equations: [script of each body equation], tables: [{rows, cols, cells:
//  [{row, col, rowSpan, colSpan, text}]}], endnotes, endnoteShape, warnings,
//  picturesDrawn: [pictures in each page's rendering]}
import { open } from './load.mjs';

const doc = await open(process.argv[2]);
const json = (s) => JSON.parse(s);
const out = {
  pages: doc.pageCount(),
  pageDef: json(doc.getPageDef(0)),
  columnDef: json(doc.getColumnDef(0)),
  pageTexts: [],
  controls: [],
  equations: [],
  tables: [],
  endnotes: 0,
  endnoteShape: json(doc.getEndnoteShape(0)),
  warnings: json(doc.getValidationWarnings()).warnings.map((w) => w.kind),
};
out.picturesDrawn = [];
for (let p = 0; p < out.pages; ++p) {
  out.pageTexts.push(json(doc.getPageText(p)));
  out.picturesDrawn.push((doc.renderPageSvg(p).match(/<image\b/g) || []).length);
}
for (const c of json(doc.getControls())) {
  out.controls.push({ id: c.ctrlId, list: c.list, para: c.para, pos: c.pos });
  if (c.list !== 0) continue;
  if (c.ctrlId === 'eqed') out.equations.push(json(doc.getEquationProperties(0, c.para, c.controlIndex, -1, -1)).script);
  if (c.ctrlId === 'en') out.endnotes += json(doc.getNoteEditInfo(0, c.para, c.controlIndex)).ok ? 1 : 0;
  if (c.ctrlId === 'tbl') {
    const d = json(doc.getTableDimensions(0, c.para, c.controlIndex));
    const cells = [];
    for (let i = 0; i < d.cellCount; ++i) {
      const info = json(doc.getCellInfo(0, c.para, c.controlIndex, i));
      const paras = doc.getCellParagraphCount(0, c.para, c.controlIndex, i);
      const text = [];
      for (let k = 0; k < paras; ++k) text.push(doc.getTextInCell(0, c.para, c.controlIndex, i, k, 0, 1 << 20));
      cells.push({ ...info, text: text.join('\n') });
    }
    out.tables.push({ rows: d.rowCount, cols: d.colCount, cells });
  }
}
process.stdout.write(JSON.stringify(out) + '\n');
