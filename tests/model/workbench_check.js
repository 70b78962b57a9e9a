// The workbench module's tables the page makes its controls from, then its
// check of one Orlendi.ini, as the page runs it: orlendi-check's JSON report.
//   node workbench_check.js MODULE_DIR Orlendi.ini
'use strict';
const fs = require('fs');
const path = require('path');

(async () => {
  const [folder, ini] = process.argv.slice(2);
  const WorkbenchModule = require(path.join(folder, 'module.js'));
  const module = await WorkbenchModule.load(fs.readFileSync(path.join(folder, 'orlendi-workbench.wasm')));
  module.call('workbench_write_ini', 'Orlendi', module.raw(fs.readFileSync(ini)));
  process.stdout.write(module.text('workbench_tables') + '\n' + module.text('workbench_check'));
})();
