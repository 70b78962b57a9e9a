// The workbench's page: the player plays the game's side by hand and the
// plugin's own code, compiled to WebAssembly (module.js), answers live. Every
// control is made from the plugin's tables the module gives
// (workbench_tables); every change the player makes is a line of the desk
// player's scenarios, played at the page's clock; the HUD is drawn with the
// preview page's drawing (HudDrawing), in the desk player's words.
'use strict';
(() => {
  const byId = (id) => document.getElementById(id);
  const NsPerMs = 1e6;
  const FrameMs = 16;  // the game's frame, for a step while paused
  const embedded = JSON.parse(byId('workbench-data').textContent);
  const fromBase64 = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
  const wasm = fromBase64(embedded.module);

  // --- the two files ---------------------------------------------------------
  // Each as its bytes, its encoding and its text as the game's reader reads it.
  const files = {
    Orlendi: {name: 'Orlendi.ini', bytes: fromBase64(embedded.shippedIni), present: true},
    OrlendiCustom: {name: 'OrlendiCustom.ini', bytes: new Uint8Array(0), present: true},
  };
  let shownFile = 'OrlendiCustom';
  let applied = true;  // the plugin has read the files as they stand

  let module = null;  // one per game: starting again makes a new one
  let tables = null;
  let view = null;
  let playedMs = 0, paused = false, speed = 1, lastStamp = null;
  let keyCodes = [];  // the key settings' codes as the plugin holds them
  const held = new Set();  // keys held down by the page

  // The editor holds lines ended by line feeds; a file written with carriage
  // returns before them (Notepad's) is saved so again.
  function decodeFile(file, using = module) {
    const decoded = using.json('workbench_decode', using.raw(file.bytes));
    file.encoding = decoded.encoding;
    file.text = decoded.text;
    file.lineEnd = decoded.text.includes('\r\n') ? '\r\n' : '\n';
  }
  const editorText = (file) => file.text.replace(/\r\n/g, '\n');
  function writeFiles(using) {
    for (const [baseName, file] of Object.entries(files)) {
      if (file.present) using.call('workbench_write_ini', baseName, using.raw(file.bytes));
      else using.call('workbench_remove_ini', baseName);
    }
  }

  // --- the game --------------------------------------------------------------
  // A new game with the plugin, the files as they stand; `scenario` (its text,
  // or a file's bytes) plays to its end at once. A scenario that does not
  // play leaves the game as it was.
  async function startGame(scenario, name) {
    const next = await WorkbenchModule.load(wasm);
    if (!tables) {
      tables = next.json('workbench_tables');
      buildControls();
    }
    for (const file of Object.values(files)) if (file.text === undefined) decodeFile(file, next);
    writeFiles(next);
    const started = next.call('workbench_live_start',
                              typeof scenario === 'string' ? next.utf8(scenario) : next.raw(scenario), name);
    if (started !== 0) {
      byId('command-error').textContent = next.text('workbench_text');
      return false;
    }
    module = next;
    applied = true;
    held.clear();
    // A new module makes its parts anew: every part is drawn again.
    shownAlphas.length = 0;
    for (const key of Object.keys(shownParts)) delete shownParts[key];
    // A scenario plays to its end at once; the page goes on live from there.
    playedMs = Math.ceil(module.call('workbench_live_scenario_end') / NsPerMs);
    module.call('workbench_live_play_to', playedMs * NsPerMs);
    refresh();
    showSettings();
    return true;
  }

  function command(line) {
    if (!module || (view && view.ended)) return false;
    if (module.call('workbench_live_command', module.utf8(line)) !== 0) {
      byId('command-error').textContent = module.text('workbench_text');
      return false;
    }
    byId('command-error').textContent = '';
    return true;
  }

  // A number dragged: the game gives each new value once a frame, as a
  // regeneration or a hit moves it.
  const pendingNumbers = new Map();
  function sendPending() {
    for (const [word, value] of pendingNumbers) command(word + ' ' + value);
    pendingNumbers.clear();
  }

  // A page the browser stopped drawing (hidden, in the background) holds the
  // game still meanwhile, rather than play the whole while at once.
  const LongestStepMs = 250;
  function frame(stamp) {
    if (lastStamp !== null && !paused && !(view && view.ended))
      playedMs += Math.round(Math.min(stamp - lastStamp, LongestStepMs) * speed);
    lastStamp = stamp;
    if (module) {
      sendPending();
      module.call('workbench_live_play_to', playedMs * NsPerMs);
      refresh();
    }
    requestAnimationFrame(frame);
  }

  // --- what the page shows ---------------------------------------------------
  const shapes = [...document.querySelectorAll('.shape[data-element]')];
  const rows = [...document.querySelectorAll('.row[data-element]')];
  const shapeOf = {}, rowOf = {};
  shapes.forEach((shape) => { shapeOf[shape.dataset.element] = shape; });
  rows.forEach((row) => { rowOf[row.dataset.element] = row; });
  // What the page shows now, by the module's parts (each with the number of
  // its making): a frame writes to the page only what changed.
  const shownAlphas = [], shownParts = {};
  let game = null, keySettings = [], shownState = '';
  const madeAgain = (key, part) => {
    if (shownParts[key] === part.made) return false;
    shownParts[key] = part.made;
    return true;
  };

  function refresh() {
    view = module.json('workbench_live_view');
    const now = view.now;
    byId('clock').textContent = HudDrawing.formatTime(now);
    view.alphas.forEach((alpha, index) => {
      if (shownAlphas[index] === alpha) return;
      shownAlphas[index] = alpha;
      const name = tables.elements[index].name;
      HudDrawing.showAlpha(shapeOf[name], rowOf[name], alpha);
    });
    view.elements.forEach((element, index) => {
      if (!madeAgain('element' + index, element)) return;
      const name = tables.elements[index].name, shown = element.part;
      rowOf[name].classList.toggle('moving', shown.moving);
      const change = shown.movingNote ? Object.assign({}, shown.change, {note: shown.movingNote}) : shown.change;
      HudDrawing.showChange(rowOf[name], change, shown.initialWord);
    });
    if (madeAgain('log', view.log)) showLog(view.log.part);
    const gameChanged = madeAgain('game', view.game), keysChanged = madeAgain('keys', view.keys);
    game = view.game.part;
    keySettings = view.keys.part;
    const state = game.state + (view.ended ? '; the plugin ended the game (exit code ' + view.ended.exitCode + ')'
                                           : '');
    if (state !== shownState) byId('game-state').textContent = shownState = state;
    if (gameChanged || keysChanged || pendingNumbers.size) showGame(keysChanged);
  }

  function showLog(happened) {
    const entries = [];
    happened.events.forEach((e) => entries.push({time: e.time, kind: 'event', text: e.text}));
    happened.sounds.forEach((s) => entries.push({time: s.time, kind: 'sound',
                                             text: 'sound ' + s.name + (s.why ? ' (' + s.why + ')' : '')}));
    happened.boxes.forEach((b) => entries.push({time: b.time, kind: 'box', text: 'report box "' + b.caption + '", ' +
      (b.yesNo ? 'asked whether to exit, answered ' + (b.answeredYes ? 'yes' : 'no') : 'closed with OK') + ':\n' +
      b.text}));
    entries.sort((a, b) => a.time - b.time);
    const log = byId('log');
    log.replaceChildren(...entries.slice(-10).map((entry) => {
      const item = document.createElement('li');
      item.className = entry.kind;
      const time = document.createElement('span');
      time.className = 'time';
      time.textContent = HudDrawing.formatTime(entry.time);
      item.append(time, entry.text);
      return item;
    }));
  }

  // --- the controls, from the tables ------------------------------------------
  const controls = {values: {}, hud: {}, forms: {}, conditions: {}};

  function element(tag, properties, ...children) {
    const made = document.createElement(tag);
    Object.assign(made, properties);
    made.append(...children);
    return made;
  }

  function switchControl(label, title, onChange) {
    const box = element('input', {type: 'checkbox'});
    box.addEventListener('change', () => onChange(box.checked));
    const wrapper = element('label', {className: 'switch', title}, box, label);
    return {wrapper, box};
  }

  function buildControls() {
    for (const value of tables.values) {
      if (value.kind === 'flag') {
        const control = switchControl(value.word, value.word + ' ' + value.on + ' / ' + value.off, (on) =>
          command(value.word + ' ' + (on ? value.on : value.off)));
        controls.values[value.word] = control;
        byId('flags').append(control.wrapper);
        continue;
      }
      const row = element('div', {className: 'number'});
      const name = element('label', {textContent: value.word});
      const shown = element('output');
      let input;
      if (value.kind === 'percent') {
        input = element('input', {type: 'range', min: '0', max: '100', step: '1', value: String(value.start)});
        input.addEventListener('input', () => {
          shown.textContent = input.value;
          pendingNumbers.set(value.word, input.value);
        });
      } else {
        input = element('input', {type: 'number', step: 'any', value: String(value.start)});
        input.addEventListener('change', () => command(value.word + ' ' + input.value));
      }
      input.setAttribute('aria-label', value.word);
      name.htmlFor = input.id = 'value-' + value.word.replace(/\W/g, '-');
      row.append(name, input, shown);
      const control = {input, shown, none: null};
      if (value.none) {
        const none = switchControl(value.none, 'the game gives no ' + value.word, (on) =>
          command(value.word + ' ' + (on ? value.none : input.value)));
        control.none = none.box;
        row.append(none.wrapper);
      } else {
        row.append(element('span'));
      }
      controls.values[value.word] = control;
      byId('numbers').append(row);
    }
    for (const word of tables.hud) {
      const control = switchControl('HUD ' + word, 'hud ' + word + ' on / off', (on) =>
        command('hud ' + word + ' ' + (on ? 'on' : 'off')));
      controls.hud[word] = control;
      byId('hud-flags').append(control.wrapper);
    }
    for (const word of tables.forms) {
      const control = switchControl('form ' + word, 'form ' + word + ' present / missing', (on) =>
        command('form ' + word + ' ' + (on ? 'present' : 'missing')));
      controls.forms[word] = control;
      byId('forms').append(control.wrapper);
    }
    for (const entry of tables.elements) {
      if (!entry.condition) continue;
      const control = switchControl('condition ' + entry.name, 'the condition list of ' + entry.name + ' holds',
                                    (on) => command('condition ' + entry.name + ' ' + (on ? 'on' : 'off')));
      controls.conditions[entry.name] = control;
      byId('conditions').append(control.wrapper);
    }
    const choice = byId('menu-choice');
    for (const menu of tables.menus) {
      const option = element('option', {value: menu.name,
                                        textContent: menu.name + (menu.hidesAll ? ' (hides all)' : '')});
      choice.append(option);
    }
  }

  // Each control as the game's state holds it, unless the player is at it;
  // only what changed is written.
  const setIf = (target, property, value) => {
    if (target[property] !== value) target[property] = value;
  };
  function showGame(keysChanged) {
    for (const [word, control] of Object.entries(controls.values)) {
      const value = game.values[word];
      if (control.box) {
        setIf(control.box, 'checked', value !== 0);
        continue;
      }
      const none = value < 0 && control.none !== null;
      if (control.none) setIf(control.none, 'checked', none);
      if (document.activeElement !== control.input && !pendingNumbers.has(word) && !none)
        setIf(control.input, 'value', control.input.type === 'range' ? String(Math.round(value))
                                                                      : String(Math.round(value * 1000) / 1000));
      setIf(control.shown, 'textContent', none ? '' : String(Math.round(value * 10) / 10));
    }
    for (const [word, control] of Object.entries(controls.hud)) setIf(control.box, 'checked', game.hud[word]);
    for (const [word, control] of Object.entries(controls.forms)) setIf(control.box, 'checked', game.forms[word]);
    for (const [name, control] of Object.entries(controls.conditions))
      setIf(control.box, 'checked', game.conditions[name]);
    const open = game.menus.join('\n');
    const menus = byId('open-menus');
    if (menus.dataset.open !== open) {
      menus.dataset.open = open;
      menus.replaceChildren(...game.menus.map((name) => element('span', {className: 'chip'}, name,
        element('button', {type: 'button', textContent: '×', title: 'close ' + name,
                           onclick: () => command('menu close ' + name)}))));
    }
    showKeys(game.keysDown, keysChanged);
  }

  // One button a key code of each key setting, held with the mouse, or with
  // the keyboard's own key.
  function showKeys(down, settingsChanged) {
    const keys = byId('keys');
    if (settingsChanged) {
      keyCodes = [];
      const buttons = [];
      for (const setting of keySettings) {
        for (const code of setting.codes) {
          keyCodes.push(code);
          const hex = '0x' + code.toString(16).toUpperCase().padStart(2, '0');
          const name = tables.keyNames[code] || 'no key';
          const button = element('button', {type: 'button', className: 'key', textContent: setting.key + ': ' + name,
                                            title: hex + ' (' + name + '), ' + settingMeaning(setting.key)});
          button.dataset.code = String(code);
          button.addEventListener('pointerdown', (e) => { e.preventDefault(); press(code, true); });
          for (const up of ['pointerup', 'pointerleave', 'pointercancel'])
            button.addEventListener(up, () => press(code, false));
          buttons.push(button);
        }
      }
      keys.replaceChildren(...buttons);
    }
    for (const button of keys.querySelectorAll('.key'))
      button.classList.toggle('down', down.includes(Number(button.dataset.code)));
  }
  const settingMeaning = (key) => (tables.keys.find((k) => k.key === key) || {meaning: ''}).meaning;

  function press(code, down) {
    if (down === held.has(code)) return;
    const hex = '0x' + code.toString(16).toUpperCase().padStart(2, '0');
    if (command('key ' + (down ? 'down ' : 'up ') + hex)) {
      if (down) held.add(code);
      else held.delete(code);
    }
  }

  const typing = (target) => target && (target.tagName === 'INPUT' || target.tagName === 'TEXTAREA' ||
                                        target.tagName === 'SELECT');
  document.addEventListener('keydown', (e) => {
    if (typing(e.target) || e.altKey || e.ctrlKey || e.metaKey || !keyCodes.includes(e.keyCode)) return;
    e.preventDefault();
    if (!e.repeat) press(e.keyCode, true);
  });
  document.addEventListener('keyup', (e) => {
    if (!held.has(e.keyCode)) return;
    e.preventDefault();
    press(e.keyCode, false);
  });
  window.addEventListener('blur', () => held.forEach((code) => press(code, false)));

  byId('menu-open').addEventListener('click', () => command('menu open ' + byId('menu-choice').value));
  document.querySelectorAll('button[data-command]').forEach((button) =>
    button.addEventListener('click', () => command(button.dataset.command)));
  byId('command-form').addEventListener('submit', (e) => {
    e.preventDefault();
    if (command(byId('command').value)) byId('command').value = '';
  });

  // --- time ------------------------------------------------------------------
  const pauseButton = byId('pause');
  function setPaused(on) {
    paused = on;
    pauseButton.setAttribute('aria-pressed', String(on));
    pauseButton.textContent = on ? '\u25b6 Go on' : '\u275a\u275a Pause';
  }
  pauseButton.addEventListener('click', () => setPaused(!paused));
  byId('step').addEventListener('click', () => {
    setPaused(true);
    playedMs += FrameMs;
  });
  document.querySelectorAll('button[data-speed]').forEach((button) => button.addEventListener('click', () => {
    speed = Number(button.dataset.speed);
    document.querySelectorAll('button[data-speed]').forEach((b) => b.setAttribute('aria-pressed', String(b === button)));
  }));
  byId('restart').addEventListener('click', () => startGame('load', 'workbench'));

  function download(name, bytes, type) {
    const link = document.createElement('a');
    link.download = name;
    link.href = URL.createObjectURL(new Blob([bytes], {type}));
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 0);
  }
  byId('save-preview').addEventListener('click', () =>
    download('workbench-preview.html', module.text('workbench_live_render', 1), 'text/html'));
  byId('save-scenario').addEventListener('click', () =>
    download('workbench.scenario', module.text('workbench_live_render', 3), 'text/plain'));

  // --- the settings ------------------------------------------------------------
  const tabs = {game: byId('tab-game'), settings: byId('tab-settings')};
  for (const [panel, tab] of Object.entries(tabs)) {
    tab.addEventListener('click', () => {
      for (const [other, otherTab] of Object.entries(tabs)) {
        otherTab.setAttribute('aria-selected', String(other === panel));
        byId(other).hidden = other !== panel;
      }
    });
  }
  const textArea = byId('ini-text'), gutter = byId('gutter'), marks = byId('marks');
  let findings = [];

  function showFileButtons() {
    document.querySelectorAll('button[data-file]').forEach((button) =>
      button.setAttribute('aria-pressed', String(button.dataset.file === shownFile)));
    const file = files[shownFile];
    byId('file-state').textContent = file.present ? file.encoding : 'not there: the plugin reads none';
    byId('apply-state').textContent = applied ? 'the plugin reads what stands here' : 'not yet read by the plugin';
  }

  function showSettings() {
    const file = files[shownFile];
    if (textArea.value !== editorText(file)) textArea.value = editorText(file);
    check();
  }

  function check() {
    const report = module.json('workbench_check');
    findings = report.diagnostics || [];
    const mine = findings.filter((d) => d.file === files[shownFile].name);
    const count = findings.filter((d) => d.severity !== 'info').length;
    byId('finding-count').textContent = count ? String(count) : '';
    const lines = textArea.value.split('\n').length;
    const flagged = new Map();
    for (const d of mine) if (d.line > 0 && !flagged.has(d.line)) flagged.set(d.line, d);
    gutter.replaceChildren(...Array.from({length: lines}, (_, at) => {
      const number = element('span', {textContent: String(at + 1) + '\n'});
      if (flagged.has(at + 1)) number.className = 'finding';
      return number;
    }));
    marks.replaceChildren(...[...flagged].map(([line, d]) => {
      const mark = element('span', {className: 'line-mark severity-' + d.severity, title: d.message});
      mark.dataset.line = String(line);
      mark.style.top = 'calc(' + (line - 1) * 1.45 + 'em * 12.5 / 14 + 4px)';
      mark.addEventListener('click', () => goToLine(line));
      return mark;
    }));
    syncScroll();
    byId('findings').replaceChildren(...(report.status !== 'checked' ? [element('li', {textContent: report.problem})]
      : findings.map((d) => {
        const item = element('li', {className: 'severity-text-' + d.severity},
                             element('span', {className: 'where', textContent:
                               d.file + (d.line > 0 ? ':' + d.line : '') + ' '}),
                             d.message);
        item.dataset.file = d.file;
        item.dataset.line = String(d.line);
        item.addEventListener('click', () => {
          const baseName = d.file === files.Orlendi.name ? 'Orlendi' : 'OrlendiCustom';
          if (baseName !== shownFile) showFile(baseName);
          if (d.line > 0) goToLine(d.line);
        });
        return item;
      })));
    showFileButtons();
  }

  function goToLine(line) {
    const lines = textArea.value.split('\n');
    const start = lines.slice(0, line - 1).reduce((sum, text) => sum + text.length + 1, 0);
    textArea.focus();
    textArea.setSelectionRange(start, start + (lines[line - 1] || '').length);
  }
  function syncScroll() {
    gutter.scrollTop = textArea.scrollTop;
    marks.style.transform = 'translateY(' + -textArea.scrollTop + 'px)';
  }
  textArea.addEventListener('scroll', syncScroll);

  function showFile(baseName) {
    shownFile = baseName;
    showSettings();
  }
  document.querySelectorAll('button[data-file]').forEach((button) =>
    button.addEventListener('click', () => showFile(button.dataset.file)));

  // An edit: the file is written as its editor would save it, the check runs
  // on it; the plugin reads it at the next save or load (Apply is one).
  let checkTimer = null;
  textArea.addEventListener('input', () => {
    const file = files[shownFile];
    file.text = textArea.value.replace(/\n/g, file.lineEnd || '\n');
    file.present = true;
    const length = module.call('workbench_encode', module.utf8(file.text), file.encoding || 'ascii');
    file.bytes = module.bytesAt(module.call('workbench_encoded'), length);
    module.call('workbench_write_ini', shownFile, module.raw(file.bytes));
    applied = false;
    clearTimeout(checkTimer);
    checkTimer = setTimeout(check, 150);
  });
  byId('apply').addEventListener('click', () => {
    if (command('load')) applied = true;
    showFileButtons();
  });
  byId('download').addEventListener('click', () => download(files[shownFile].name, files[shownFile].bytes,
                                                            'application/octet-stream'));

  // A file of the player's: an ini file is opened in the editor (by its
  // name, else as the file shown) and read as a load would read it; anything
  // else is a scenario, played.
  async function openFile(chosen) {
    const bytes = new Uint8Array(await chosen.arrayBuffer());
    const lower = chosen.name.toLowerCase();
    if (!lower.endsWith('.ini') && !lower.endsWith('.ini.txt')) {
      await startGame(bytes, chosen.name);
      tabs.game.click();  // where the game goes on, or where it says why the scenario does not play
      return;
    }
    const baseName = lower.startsWith('orlendicustom') ? 'OrlendiCustom' : lower.startsWith('orlendi') ? 'Orlendi'
                                                                                                        : shownFile;
    const file = files[baseName];
    file.bytes = bytes;
    file.present = true;
    decodeFile(file);
    module.call('workbench_write_ini', baseName, module.raw(bytes));
    applied = command('load');
    tabs.settings.click();
    showFile(baseName);
  }
  for (const id of ['ini-file', 'scenario-file']) {
    byId(id).addEventListener('change', (e) => {
      if (e.target.files.length) openFile(e.target.files[0]);
      e.target.value = '';
    });
  }
  document.addEventListener('dragover', (e) => {
    e.preventDefault();
    document.body.classList.add('dropping');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    document.body.classList.remove('dropping');
    if (e.dataTransfer.files.length) openFile(e.dataTransfer.files[0]);
  });

  // --- start -----------------------------------------------------------------
  startGame('load', 'workbench').then((started) => {
    if (started) document.body.dataset.ready = 'yes';
    requestAnimationFrame(frame);
  });
})();
