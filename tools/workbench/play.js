// Plays a scenario through the workbench's build under node, as orlendi-play
// plays it through the DLL:
//   node play.js [--ini FILE] [--custom FILE] [--game FOLDER] [--answer yes|no]
//                [--html FILE] [--svg FILE] SCENARIO
// Orlendi.ini and OrlendiCustom.ini are the files given (none: not there);
// the game folder is only the name the timeline shows. Prints the text
// timeline, writes the preview page and the chart when asked, and exits with
// orlendi-play's exit code. The module lies beside this file.
'use strict';
const fs = require('fs');
const path = require('path');
const WorkbenchModule = require('./module.js');

const Usage = 'usage: node play.js [--ini FILE] [--custom FILE] [--game FOLDER] [--answer yes|no] ' +
              '[--html FILE] [--svg FILE] SCENARIO\n';

function parseArguments(argv) {
  const options = { files: [], game: 'C:\\Games\\Tavorin', answerYes: false, html: null, svg: null };
  const value = (at) => {
    if (at >= argv.length) throw new Error(`${argv[at - 1]} needs a value`);
    return argv[at];
  };
  for (let at = 0; at < argv.length; ++at) {
    const word = argv[at];
    if (word === '--ini') options.files.push(['Orlendi', value(++at)]);
    else if (word === '--custom') options.files.push(['OrlendiCustom', value(++at)]);
    else if (word === '--game') options.game = value(++at);
    else if (word === '--answer') options.answerYes = value(++at) === 'yes';
    else if (word === '--html') options.html = value(++at);
    else if (word === '--svg') options.svg = value(++at);
    else if (word.startsWith('--') || options.scenario) throw new Error(`unexpected ${word}`);
    else options.scenario = word;
  }
  if (!options.scenario) throw new Error('no scenario');
  return options;
}

async function main() {
  let options;
  try {
    options = parseArguments(process.argv.slice(2));
  } catch (error) {
    process.stderr.write(`play.js: ${error.message}\n${Usage}`);
    process.exitCode = 2;
    return;
  }
  const module = await WorkbenchModule.load(fs.readFileSync(path.join(__dirname, 'orlendi-workbench.wasm')));
  for (const [baseName, file] of options.files) module.call('workbench_write_ini', baseName, module.raw(fs.readFileSync(file)));
  const code = module.call('workbench_play', module.raw(fs.readFileSync(options.scenario)),
                           path.basename(options.scenario), options.game, options.answerYes ? 1 : 0);
  if (code !== 0 && code !== 3) {
    process.stderr.write(`play.js: ${module.text('workbench_text')}\n`);
    process.exitCode = code;
    return;
  }
  process.stdout.write(module.text('workbench_output', 0));
  if (options.svg) fs.writeFileSync(options.svg, module.text('workbench_output', 2));
  if (options.html) fs.writeFileSync(options.html, module.text('workbench_output', 1));
  process.exitCode = code;
}

main();
