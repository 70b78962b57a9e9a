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

// The bytes of `data` in the module's memory while `use` runs.
function withBytes(module, data, use) {
  const at = module._malloc(Math.max(data.length, 1));
  module.HEAPU8.set(data, at);
  try {
    return use(at, data.length);
  } finally {
    module._free(at);
  }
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
  const build = path.join(__dirname, 'orlendi-workbench-play');
  const module = await require(build + '.js')({ wasmBinary: fs.readFileSync(build + '.wasm') });
  for (const [baseName, file] of options.files) {
    withBytes(module, fs.readFileSync(file), (bytes, length) =>
      module.ccall('workbench_write_ini', null, ['string', 'number', 'number'], [baseName, bytes, length]));
  }
  const scenario = fs.readFileSync(options.scenario);
  const code = withBytes(module, scenario, (bytes, length) =>
    module.ccall('workbench_play', 'number', ['number', 'number', 'string', 'string', 'number'],
                 [bytes, length, path.basename(options.scenario), options.game, options.answerYes ? 1 : 0]));
  const output = (kind) => module.UTF8ToString(module.ccall('workbench_output', 'number', ['number'], [kind]));
  if (code !== 0 && code !== 3) {
    process.stderr.write(`play.js: ${output(0)}`);
    process.exitCode = code;
    return;
  }
  process.stdout.write(output(0));
  if (options.svg) fs.writeFileSync(options.svg, output(2));
  if (options.html) fs.writeFileSync(options.html, output(1));
  process.exitCode = code;
}

main();
