// Makes orlendi-workbench.html: one file with its style, its scripts, the
// module and the shipped Orlendi.ini inside it, and nothing it loads from
// anywhere. The HUD's drawing is the desk player's (the module gives it).
//   node make_page.js MODULE.wasm Orlendi.ini OUT.html
'use strict';
const fs = require('fs');
const path = require('path');
const WorkbenchModule = require('./module.js');

async function main() {
  const [wasmPath, iniPath, outPath] = process.argv.slice(2);
  const here = (name) => fs.readFileSync(path.join(__dirname, name), 'utf8');
  const wasm = fs.readFileSync(wasmPath);
  const module = await WorkbenchModule.load(wasm);
  const drawing = module.json('workbench_drawing');
  // Inside a <script> element nothing may read as its end.
  const script = (text) => text.replace(/<\/(script)/gi, '<\\/$1');
  const data = JSON.stringify({module: wasm.toString('base64'),
                               shippedIni: fs.readFileSync(iniPath).toString('base64')});
  const parts = {
    'drawing style': drawing.style,
    'page style': here('page.css'),
    'drawing screen': drawing.screen,
    'drawing rows': drawing.rows,
    'embedded data': script(data),
    'drawing script': script(drawing.script),
    'module script': script(here('module.js')),
    'page script': script(here('page.js')),
  };
  let page = here('page.html');
  for (const [name, text] of Object.entries(parts)) {
    const marker = '<!--' + name + '-->';
    if (!page.includes(marker)) throw new Error('page.html has no ' + marker);
    page = page.replace(marker, () => text);
  }
  fs.writeFileSync(outPath, page);
}

main().catch((error) => {
  process.stderr.write('make_page.js: ' + error.message + '\n');
  process.exitCode = 1;
});
