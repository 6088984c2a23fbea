// Renders pages of an HWP file to PNG for people to look at:
//   node tests/rhwp/render.mjs file.hwp out-folder [pages]
// writes out-folder/page-1.svg and page-1.png (rsvg-convert, from
// librsvg2-bin; Korean glyphs need fonts-noto-cjk) for the first `pages`
// pages (1 unless given). The reader's layout is its own, not the word
// processor's: look at the pictures, do not compare pixels.
import { mkdirSync, writeFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { open } from './load.mjs';

const [file, dir, count = '1'] = process.argv.slice(2);
const doc = await open(file);
mkdirSync(dir, { recursive: true });
for (let p = 0; p < Math.min(Number(count), doc.pageCount()); ++p) {
  const svg = join(dir, `page-${p + 1}.svg`);
  const png = join(dir, `page-${p + 1}.png`);
  writeFileSync(svg, doc.renderPageSvg(p));
  execFileSync('rsvg-convert', ['--background-color=white', '-o', png, svg]);
  process.stdout.write(png + '\n');
}
