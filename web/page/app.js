// The commissioning page: controller picker, live panel, settings, memories, buffer, backup
// and the log of errors. Everything goes through the JSON API (api.js).
import { get, put, post, url, onError, report, ApiError } from './api.js';

const $ = (id) => document.getElementById(id);
const state = { serial: null, catalogue: [], stream: null, paused: false, live: [], liveChart: null, bufferChart: null };
const path = (tail) => `/controllers/${encodeURIComponent(state.serial)}${tail}`;

// ---- Log ----------------------------------------------------------------------------------------
onError((operation, error) => {
  const item = document.createElement('li');
  const when = document.createElement('span');
  when.className = 'when';
  when.textContent = new Date().toLocaleTimeString();
  const what = document.createElement('span');
  what.className = 'operation';
  const body = error instanceof ApiError ? error.body : {};
  what.textContent = body.operation || operation;
  const why = document.createElement('div');
  why.textContent = error.message + (body.meaning ? ` (${body.meaning})` : '') + (body.hint ? `; ${body.hint}` : '');
  item.append(when, what, why);
  $('log').prepend(item);
});
$('log-clear').addEventListener('click', () => { $('log').textContent = ''; });

async function attempt(operation, run) {
  try {
    return await run();
  } catch (error) {
    report(operation, error);
    return undefined;
  }
}

// ---- Screens --------------------------------------------------------------------------------------
const loaders = {};
function show(screen) {
  for (const tab of document.querySelectorAll('.tab')) tab.setAttribute('aria-pressed', String(tab.dataset.screen === screen));
  for (const section of document.querySelectorAll('.screen')) section.hidden = section.id !== `screen-${screen}`;
  if (loaders[screen]) loaders[screen]();
  if (screen === 'live' && state.liveChart) state.liveChart.resize();
}
for (const tab of document.querySelectorAll('.tab')) tab.addEventListener('click', () => show(tab.dataset.screen));

// ---- Controllers ------------------------------------------------------------------------------------
function showLink(link) {
  const badge = $('link');
  badge.textContent = link;
  badge.className = `badge ${link}`;
}

async function loadControllers() {
  const list = await attempt('list controllers', () => get('/controllers'));
  if (!list) return;
  const picker = $('controller');
  picker.textContent = '';
  for (const controller of list.controllers) {
    const option = document.createElement('option');
    option.value = controller.serial;
    option.textContent = `${controller.serial} (index ${controller.index})`;
    picker.append(option);
  }
  if (list.controllers.length) choose(list.controllers[0].serial);
}
$('controller').addEventListener('change', (event) => choose(event.target.value));

async function choose(serial) {
  state.serial = serial;
  state.live = [];
  startStream();
  $('memory-badge').textContent = 'memory –';
  const info = await attempt('info', () => get(path('')));
  if (info) {
    showLink(info.link);
    $('memory-badge').textContent = `memory ${info.memory}`;
    $('backup-download').href = url(path('/backup'));
  }
  const open = document.querySelector('.tab[aria-pressed="true"]');
  if (open && loaders[open.dataset.screen]) loaders[open.dataset.screen]();
}

// ---- Live panel ---------------------------------------------------------------------------------------
function lamp(id, on) { $(id).classList.toggle('on', on); }

function startStream() {
  if (state.stream) state.stream.close();
  if (state.paused || !state.serial) return;
  const rate = $('rate').value;
  const stream = new EventSource(url(path(`/stream?rate=${rate}`)));
  state.stream = stream;
  stream.onmessage = (message) => {
    const sample = JSON.parse(message.data);
    showLink(sample.link);
    if (sample.error) {
      report('measure', new ApiError(503, sample.error));
      return;
    }
    sample.outputs.forEach((output, i) => {
      const n = i + 1;
      $(`out${n}-value`).textContent = output.value.toFixed(6);
      lamp(`out${n}-high`, output.high);
      lamp(`out${n}-go`, output.go);
      lamp(`out${n}-low`, output.low);
      lamp(`out${n}-alarm`, output.alarm);
    });
    const seconds = Number($('window').value);
    state.live.push([sample.t, sample.outputs[0].value, sample.outputs[1].value]);
    while (state.live.length && state.live[0][0] < sample.t - seconds) state.live.shift();
    drawLive();
  };
}

let drawPending = false;
function drawLive() {
  if (drawPending) return;
  drawPending = true;
  requestAnimationFrame(() => {
    drawPending = false;
    if (!state.live.length || !window.Dygraph) return;
    if (!state.liveChart) {
      state.liveChart = new Dygraph($('live-chart'), state.live, {
        labels: ['seconds', 'OUT1', 'OUT2'], xlabel: 'seconds', legend: 'always', colors: ['#1d4f91', '#b42318'],
        animatedZooms: false, drawPoints: false,
      });
    } else if (!$('screen-live').hidden) {
      state.liveChart.updateOptions({ file: state.live });
    }
  });
}
$('rate').addEventListener('change', startStream);
$('live-toggle').addEventListener('click', () => {
  state.paused = !state.paused;
  $('live-toggle').textContent = state.paused ? 'Resume' : 'Pause';
  if (state.paused && state.stream) state.stream.close();
  else startStream();
});

// ---- Settings -------------------------------------------------------------------------------------------
const targetLabels = { head: { A: 'Head A', B: 'Head B' }, out: { 1: 'OUT1', 2: 'OUT2' } };

function targetsOf(entry) { return entry.targets.length ? entry.targets : ['']; }

// Why a typed value does not fit its row; empty when it does.
function problemOf(entry, text) {
  if (text.trim() === '') return `a value is needed (${entry.range})`;
  const value = Number(text);
  if (!Number.isFinite(value)) return `not a number (${entry.range})`;
  if (entry.type !== 'decimal' && !Number.isInteger(value)) return `a whole number is needed (${entry.range})`;
  if (value < entry.min || value > entry.max) return `outside ${entry.range}`;
  return '';
}

function formatValue(entry, value) {
  if (value === null || value === undefined) return '';
  return entry.type === 'decimal' ? Number(value).toFixed(entry.decimals) : String(value);
}

function markPending() {
  const count = document.querySelectorAll('#settings-body input.changed').length;
  $('settings-pending').textContent = count ? `${count} changed, not applied` : '';
}

async function loadSettings() {
  if (!state.serial) return;
  const family = $('family').value;
  const rows = state.catalogue.filter((entry) => entry.family === family && entry.access !== 'action' && entry.access !== 'write');
  const result = await attempt(`read ${family} settings`, () => get(path(`/settings?family=${family}`)));
  const head = $('settings-head');
  const body = $('settings-body');
  head.textContent = '';
  body.textContent = '';
  if (!result) return;
  const kinds = [...new Set(rows.map((entry) => entry.target))];
  const columns = kinds.includes('head') ? ['A', 'B'] : kinds.includes('out') ? ['1', '2'] : [];
  const columnKind = kinds.includes('head') ? 'head' : 'out';
  for (const title of ['Setting', 'Range', ...(columns.length ? columns.map((c) => targetLabels[columnKind][c]) : []), ...(kinds.includes('none') ? ['Value'] : [])]) {
    const th = document.createElement('th');
    th.scope = 'col';
    th.textContent = title;
    head.append(th);
  }
  for (const entry of rows) {
    const tr = document.createElement('tr');
    const name = document.createElement('th');
    name.scope = 'row';
    name.textContent = entry.name;
    const range = document.createElement('td');
    range.className = 'range';
    range.textContent = entry.range;
    tr.append(name, range);
    const cells = entry.target === 'none' ? [...columns.map(() => null), ''] : [...targetsOf(entry), ...(kinds.includes('none') ? [null] : [])];
    for (const target of cells) {
      const td = document.createElement('td');
      tr.append(td);
      if (target === null) continue;
      const held = entry.target === 'none' ? result.values[entry.name] : (result.values[entry.name] || {})[target];
      if (entry.access === 'read') {
        td.textContent = formatValue(entry, held);
        continue;
      }
      const input = document.createElement('input');
      input.type = 'number';
      input.min = entry.min;
      input.max = entry.max;
      input.step = entry.type === 'decimal' ? String(10 ** -entry.decimals) : '1';
      input.value = formatValue(entry, held);
      input.dataset.name = entry.name;
      input.dataset.target = target;
      input.dataset.held = input.value;
      input.setAttribute('aria-label', `${entry.name} ${target ? targetLabels[entry.target][target] : ''}`.trim());
      const note = document.createElement('span');
      input.addEventListener('input', () => {
        input.classList.toggle('changed', input.value !== input.dataset.held);
        const problem = problemOf(entry, input.value);
        input.classList.toggle('invalid', problem !== '');
        note.className = problem ? 'limits' : '';
        note.textContent = problem ? `${problem}` : '';
        markPending();
      });
      td.append(input, note);
    }
    body.append(tr);
  }
  markPending();
}
loaders.settings = loadSettings;
$('family').addEventListener('change', loadSettings);
$('settings-reload').addEventListener('click', loadSettings);

async function applySettings() {
  const changed = [...document.querySelectorAll('#settings-body input.changed')];
  for (const input of changed) {
    const entry = state.catalogue.find((row) => row.name === input.dataset.name);
    const note = input.nextElementSibling;
    const problem = problemOf(entry, input.value);
    if (problem) {
      // Nothing is sent for a value outside the limits: the limits are shown where it was typed.
      note.className = 'limits';
      note.textContent = `${problem}; not sent`;
      continue;
    }
    const label = `set ${entry.name}${input.dataset.target ? ' ' + targetLabels[entry.target][input.dataset.target] : ''}`;
    const result = await attempt(label, () => put(path(`/settings/${entry.name}`), {
      target: input.dataset.target || null, value: Number(input.value),
    }));
    if (!result) continue;
    input.value = formatValue(entry, result.value);
    input.dataset.held = input.value;
    input.classList.remove('changed', 'invalid');
    note.className = 'kept';
    note.textContent = `controller keeps ${formatValue(entry, result.value)}`;
  }
  markPending();
}
$('settings-apply').addEventListener('click', applySettings);

// ---- Memories ---------------------------------------------------------------------------------------------
async function loadMemory() {
  if (!state.serial) return;
  const memory = await attempt('memory', () => get(path('/memory')));
  if (memory) showMemory(memory.active);
}
function showMemory(active) {
  $('memory-active').textContent = String(active);
  $('memory-badge').textContent = `memory ${active}`;
}
loaders.memories = loadMemory;
function memoryForm(id, action, body) {
  $(id).addEventListener('submit', async (event) => {
    event.preventDefault();
    const result = await attempt(`memory ${action}`, () => post(path(`/memory/${action}`), body()));
    if (result) showMemory(result.active);
  });
}
memoryForm('memory-change', 'change', () => ({ memory: Number($('memory-target').value) }));
memoryForm('memory-copy', 'copy', () => ({ from: Number($('copy-from').value), to: Number($('copy-to').value), what: Number($('copy-what').value) }));
memoryForm('memory-save', 'save', () => ({ what: Number($('save-what').value) }));

// ---- Buffer -------------------------------------------------------------------------------------------------
const configRows = ['buffer-store-num', 'buffering-rate', 'buffering-mode', 'buffering-type', 'buffer-trigger-point', 'buffer-self-stop'];
let statusTimer = null;
let storeNum = 0;

function showStatus(status) {
  $('buffer-status').textContent = `${status['state-text']}; final data point ${status['final-data-point']}; trigger count ${status['trigger-count']}`;
  const progress = $('record-progress');
  progress.max = Math.max(storeNum, 1);
  progress.value = Math.min(status['final-data-point'], progress.max);
  if (!status.stopped && !statusTimer) statusTimer = setTimeout(pollStatus, 300);
}
async function pollStatus() {
  statusTimer = null;
  const status = await attempt('buffer status', () => get(path('/buffer/status')));
  if (status) showStatus(status);
}
async function loadBuffer() {
  if (!state.serial) return;
  const result = await attempt('read buffering settings', () => get(path('/settings?family=buffering')));
  if (result) {
    for (const name of configRows) {
      if (result.values[name] !== undefined && result.values[name] !== null) $(`cfg-${name}`).value = String(result.values[name]);
    }
    storeNum = result.values['buffer-store-num'] || 0;
  }
  pollStatus();
}
loaders.buffer = loadBuffer;
$('buffer-config').addEventListener('submit', async (event) => {
  event.preventDefault();
  const body = {};
  for (const name of configRows) body[name] = Number($(`cfg-${name}`).value);
  const result = await attempt('buffer configure', () => put(path('/buffer/config'), body));
  if (result) storeNum = result.values['buffer-store-num'];
});
$('buffer-start').addEventListener('click', async () => {
  const status = await attempt('buffer start', () => post(path('/buffer/start')));
  if (status) showStatus(status);
});
$('buffer-stop').addEventListener('click', async () => {
  const status = await attempt('buffer stop', () => post(path('/buffer/stop')));
  if (status) showStatus(status);
});

const fetchChunk = 12000;
async function fetchRecording() {
  const out = $('fetch-out').value;
  const form = $('fetch-form').value;
  const status = await attempt('buffer status', () => get(path('/buffer/status')));
  if (!status) return;
  const last = status['final-data-point'];
  const note = $('fetch-note');
  if (last < 1) {
    note.textContent = 'nothing recorded yet';
    return;
  }
  const progress = $('fetch-progress');
  progress.max = last;
  progress.value = 0;
  const values = new Float64Array(last);
  for (let from = 1; from <= last; from += fetchChunk) {
    const to = Math.min(from + fetchChunk - 1, last);
    const chunk = await attempt(`buffer fetch OUT${out} points ${from} to ${to}`,
      () => get(path(`/buffer/data?out=${out}&form=${form}&from=${from}&to=${to}&chunk=${Math.min(fetchChunk, 99999)}`)));
    if (!chunk) return;
    values.set(chunk.values, from - 1);
    progress.value = to;
    note.textContent = `${to} of ${last} points`;
  }
  const started = performance.now();
  plotRecording(values);
  const chart = $('buffer-chart');
  chart.dataset.points = String(values.length);
  chart.dataset.drawMs = String(Math.round(performance.now() - started));
  note.textContent = `${last} points of OUT${out} (${form})`;
  const csv = $('buffer-csv');
  csv.href = url(path(`/buffer/data?out=${out}&form=${form}&from=1&to=${last}&format=csv&chunk=10000`));
  csv.hidden = false;
}
function plotRecording(values) {
  const data = new Array(values.length);
  for (let i = 0; i < values.length; ++i) data[i] = [i + 1, values[i]];
  if (state.bufferChart) state.bufferChart.destroy();
  state.bufferChart = new Dygraph($('buffer-chart'), data, {
    labels: ['point', 'value'], xlabel: 'point', legend: 'always', colors: ['#1d4f91'], showRangeSelector: true,
  });
}
$('buffer-fetch').addEventListener('click', fetchRecording);

// ---- Backup and restore ----------------------------------------------------------------------------------------
let restoreFile = null;
$('restore-form').addEventListener('submit', async (event) => {
  event.preventDefault();
  const file = $('restore-file').files[0];
  const note = $('restore-note');
  $('restore-table').hidden = true;
  $('restore-apply').hidden = true;
  if (!file) {
    note.textContent = 'choose a backup file first';
    return;
  }
  let parsed;
  try {
    parsed = JSON.parse(await file.text());
  } catch (error) {
    report('restore preview', new Error(`${file.name} is not JSON: ${error.message}`));
    return;
  }
  const preview = await attempt('restore preview', () => post(path('/restore/preview'), parsed));
  if (!preview) return;
  restoreFile = parsed;
  const body = $('restore-body');
  body.textContent = '';
  for (const change of preview.changes) {
    const tr = document.createElement('tr');
    const entry = state.catalogue.find((row) => row.name === change.name);
    for (const text of [change.label, formatValue(entry, change.controller), formatValue(entry, change.file)]) {
      const td = document.createElement('td');
      td.textContent = text;
      tr.append(td);
    }
    body.append(tr);
  }
  note.textContent = `${preview.changes.length} of ${preview.settings} settings differ; nothing has been written yet`;
  $('restore-table').hidden = preview.changes.length === 0;
  $('restore-apply').hidden = preview.changes.length === 0;
});
$('restore-apply').addEventListener('click', async () => {
  if (!restoreFile) return;
  try {
    const result = await post(path('/restore'), restoreFile);
    $('restore-note').textContent = `${result.written.length} settings written`;
  } catch (error) {
    report('restore', error);
    const failed = error.body && error.body.failed ? error.body.failed.length : 0;
    $('restore-note').textContent = failed ? `restore incomplete: ${failed} settings not written` : 'restore failed';
  }
  $('restore-apply').hidden = true;
});

// ---- Start -------------------------------------------------------------------------------------------------------
(async () => {
  const catalogue = await attempt('catalogue', () => get('/catalogue'));
  if (catalogue) state.catalogue = catalogue.entries;
  await loadControllers();
})();
