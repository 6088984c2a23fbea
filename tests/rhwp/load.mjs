// Loads @rhwp/core (tests/node_modules, from `npm ci` in tests/) and opens
// an HWP file with it.
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const modules = join(dirname(fileURLToPath(import.meta.url)), '..', 'node_modules', '@rhwp', 'core');

// The renderer asks the host for text widths; a rough estimate will do:
// full width for CJK, a little over half for the rest.
globalThis.measureTextWidth = (font, text) => {
  const m = /(\d+(?:\.\d+)?)px/.exec(font);
  const px = m ? Number(m[1]) : 13;
  let w = 0;
  for (const ch of text) w += ch.codePointAt(0) >= 0x1100 ? px : px * 0.55;
  return w;
};

export async function open(path) {
  const rhwp = await import(join(modules, 'rhwp.js'));
  rhwp.initSync({ module: readFileSync(join(modules, 'rhwp_bg.wasm')) });
  return new rhwp.HwpDocument(new Uint8Array(readFileSync(path)));
}
