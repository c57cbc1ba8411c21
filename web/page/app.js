// The commissioning page: controller picker, live panel, settings, memories, buffer, backup
// and the log of errors. Everything goes through the JSON API (api.js).
import { get, put, post, url, onError, report, subscribe, ApiError } from './api.js';

const $ = (id) => document.getElementById(id);
const state = {
  serial: null, catalogue: [], generation: 0, unsubscribe: null, paused: false, live: [], liveChart: null, bufferChart: null,
  drafts: new Map(),  // serial -> Map of "name|target" -> a typed value not applied yet
};
const path = (tail) => `/controllers/${encodeURIComponent(state.serial)}${tail}`;
const entryNamed = (name) => state.catalogue.find((row) => row.name === name);

// ---- Log ----------------------------------------------------------------------------------------
// A line that repeats is shown once with its count (×3) and the time it came last.
onError((operation, error) => {
  const body = error instanceof ApiError ? error.body : {};
  const heading = body.operation || operation;
  const text = error.message + (body.meaning ? ` (${body.meaning})` : '') + (body.hint ? `; ${body.hint}` : '');
  const key = `${heading}\n${text}`;
  let item = [...$('log').children].find((li) => li.dataset.key === key);
  if (item) {
    const count = Number(item.dataset.count) + 1;
    item.dataset.count = String(count);
    item.querySelector('.count').textContent = `×${count}`;
    item.querySelector('.when').textContent = new Date().toLocaleTimeString();
    $('log').prepend(item);
    return;
  }
  item = document.createElement('li');
  item.dataset.key = key;
  item.dataset.count = '1';
  const when = document.createElement('span');
  when.className = 'when';
  when.textContent = new Date().toLocaleTimeString();
  const what = document.createElement('span');
  what.className = 'operation';
  what.textContent = heading;
  const count = document.createElement('span');
  count.className = 'count';
  const why = document.createElement('div');
  why.textContent = text;
  item.append(when, what, count, why);
  if (Array.isArray(body.problems) && body.problems.length) {
    const list = document.createElement('ul');
    for (const problem of body.problems) {
      const li = document.createElement('li');
      li.textContent = problem;
      list.append(li);
    }
    item.append(list);
  }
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
  if (screen !== 'settings') keepDrafts();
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

// Everything shown of one controller goes when another is chosen; typed settings not applied are
// kept for the controller they were typed for, and the page says so.
function forgetShown() {
  state.live = [];
  for (const n of [1, 2]) {
    $(`out${n}-value`).textContent = '–';
    for (const name of ['high', 'go', 'low', 'alarm']) lamp(`out${n}-${name}`, false);
  }
  if (state.liveChart) {
    state.liveChart.destroy();
    state.liveChart = null;
  }
  if (state.bufferChart) {
    state.bufferChart.destroy();
    state.bufferChart = null;
  }
  const chart = $('buffer-chart');
  chart.textContent = '';
  delete chart.dataset.points;
  delete chart.dataset.range;
  $('fetch-note').textContent = '';
  $('fetch-progress').value = 0;
  $('record-progress').value = 0;
  $('buffer-status').textContent = '–';
  forgetCsv();
  clearPreview();
  $('restore-note').textContent = '';
  $('settings-head').textContent = '';
  $('settings-body').textContent = '';
  $('memory-active').textContent = '–';
}

async function choose(serial) {
  if (serial === state.serial) return;
  keepDrafts();
  const left = state.serial;
  const kept = left ? (state.drafts.get(left) || new Map()).size : 0;
  state.serial = serial;
  const generation = ++state.generation;
  forgetShown();
  $('controller').value = serial;
  $('drafts-note').textContent = kept ? `${left} keeps ${kept} typed setting${kept === 1 ? '' : 's'} not applied; choose ${left} again to apply ${kept === 1 ? 'it' : 'them'}.` : '';
  $('drafts-note').hidden = !kept;
  startStream();
  $('memory-badge').textContent = 'memory –';
  const info = await attempt('info', () => get(path('')));
  if (generation !== state.generation) return;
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

// The values on screen are live only while samples come: lost, busy or failing, they are greyed.
function setStale(stale) { $('screen-live').classList.toggle('stale', stale); }

function showConnection(connection) {
  const banner = $('connection-banner');
  if (connection.connected) {
    banner.hidden = true;
    return;
  }
  $('connection-why').textContent = connection.why;
  banner.hidden = false;
  clockOffset = null;  // a service started again counts its seconds anew
  setStale(true);
  showLink('no connection');
  $('link').className = 'badge lost';
  gapInLive();
}

// A row of nothing breaks the live plot's line where no values came.
function gapInLive() {
  const last = state.live[state.live.length - 1];
  if (last && last[1] !== null) {
    state.live.push([new Date(last[0].getTime() + 1), null, null]);
    const chart = $('live-chart');
    chart.dataset.gaps = String(Number(chart.dataset.gaps || 0) + 1);
    drawLive();
  }
}

// The stream's t is the Unix time of the poll; a service that sends seconds since it started is
// placed on the wall clock by the first sample's arrival.
let clockOffset = null;
const secondly = 7;  // dygraphs' granularity of whole seconds (DygraphTickers.Granularity.SECONDLY)
const twoDigits = (n) => String(n).padStart(2, '0');
function clockText(date, withMilliseconds) {
  const text = `${twoDigits(date.getHours())}:${twoDigits(date.getMinutes())}:${twoDigits(date.getSeconds())}`;
  return withMilliseconds ? `${text}.${String(date.getMilliseconds()).padStart(3, '0')}` : text;
}
function wallClock(t) {
  if (t > 1e9) return new Date(t * 1000);
  if (clockOffset === null) clockOffset = Date.now() / 1000 - t;
  return new Date((t + clockOffset) * 1000);
}

function onSample(sample) {
  if (sample.busy) {
    $('live-busy').textContent = `The line is busy (${sample.busy}); live values resume when it is done.`;
    $('live-busy').hidden = false;
    setStale(true);
    gapInLive();
    return;
  }
  $('live-busy').hidden = true;
  showLink(sample.link);
  if (sample.error || !Array.isArray(sample.outputs)) {
    setStale(true);
    gapInLive();
    if (sample.error) report('measure', new ApiError(503, sample));  // the error's fields sit beside sequence and t
    return;
  }
  setStale(false);
  sample.outputs.forEach((output, i) => {
    const n = i + 1;
    $(`out${n}-value`).textContent = output.value.toFixed(6);
    lamp(`out${n}-high`, output.high);
    lamp(`out${n}-go`, output.go);
    lamp(`out${n}-low`, output.low);
    lamp(`out${n}-alarm`, output.alarm);
  });
  const when = wallClock(sample.t);
  const seconds = Number($('window').value);
  state.live.push([when, sample.outputs[0].value, sample.outputs[1].value]);
  while (state.live.length && state.live[0][0].getTime() < when.getTime() - seconds * 1000) state.live.shift();
  drawLive();
}

function startStream() {
  if (state.unsubscribe) state.unsubscribe();
  state.unsubscribe = null;
  clockOffset = null;
  if (state.paused || !state.serial) return;
  state.unsubscribe = subscribe(state.serial, $('rate').value, { onSample, onState: showConnection });
}

let drawPending = false;
function drawLive() {
  if (drawPending) return;
  drawPending = true;
  requestAnimationFrame(() => {
    drawPending = false;
    if (!state.live.length || !window.Dygraph || $('screen-live').hidden) return;
    if (!state.liveChart) {
      state.liveChart = new Dygraph($('live-chart'), state.live, {
        labels: ['time', 'OUT1', 'OUT2'], xlabel: 'time', legend: 'always', colors: ['#1d4f91', '#b42318'],
        animatedZooms: false, drawPoints: false, connectSeparatedPoints: false, digitsAfterDecimal: 6, resizable: 'passive',
        axes: { x: {
          axisLabelFormatter: (date, granularity) => clockText(date, granularity < secondly),
          pixelsPerLabel: 110, axisLabelWidth: 100,
          valueFormatter: (ms) => clockText(new Date(ms), true),
        } },
      });
    } else {
      state.liveChart.updateOptions({ file: state.live });
    }
  });
}
$('rate').addEventListener('change', startStream);
$('live-toggle').addEventListener('click', () => {
  state.paused = !state.paused;
  $('live-toggle').textContent = state.paused ? 'Resume' : 'Pause';
  startStream();
  if (state.paused) {
    $('connection-banner').hidden = true;
    setStale(true);
  }
});

// ---- Settings -------------------------------------------------------------------------------------------
const targetLabels = { head: { A: 'Head A', B: 'Head B' }, out: { 1: 'OUT1', 2: 'OUT2' } };

function targetsOf(entry) { return entry.targets.length ? entry.targets : ['']; }

// The names of a row's values when the catalogue names every value in its range: shown as a choice.
function choicesOf(entry) {
  const values = entry.values;
  if (!values || entry.type === 'decimal' || !Number.isInteger(entry.min) || !Number.isInteger(entry.max) || entry.max - entry.min > 200) return null;
  for (let value = entry.min; value <= entry.max; ++value) if (!(String(value) in values)) return null;
  return values;
}

// Why a typed value does not fit its row; empty when it does.
function problemOf(entry, text) {
  if (text.trim() === '') return `a value is needed (${entry.range})`;
  const value = Number(text);
  if (!Number.isFinite(value)) return `not a number (${entry.range})`;
  if (entry.type !== 'decimal' && !Number.isInteger(value)) return `a whole number is needed (${entry.range})`;
  if (value < entry.min || value > entry.max) return `outside ${entry.range}`;
  return '';
}

// Whether a value is typed with more decimals than its row keeps: the controller rounds it (the
// page says so, and shows what the controller kept once it is applied).
function roundedOf(entry, text) {
  if (entry.type !== 'decimal') return false;
  const typed = text.trim().match(/\.(\d*)$/);
  return Boolean(typed) && typed[1].replace(/0+$/, '').length > entry.decimals;
}

function formatValue(entry, value) {
  if (value === null || value === undefined) return '';
  if (!entry) return String(value);
  return entry.type === 'decimal' ? Number(value).toFixed(entry.decimals) : String(value);
}

// Text of a value with its name, where the catalogue names it ("0 automatic").
function namedValue(entry, value) {
  const text = formatValue(entry, value);
  const name = entry && entry.values && value !== null && value !== undefined ? entry.values[String(value)] : undefined;
  return name ? `${text} ${name}` : text;
}

const fields = () => [...document.querySelectorAll('#settings-body [data-name]')];
const draftKey = (field) => `${field.dataset.name}|${field.dataset.target}`;

function markPending() {
  const count = document.querySelectorAll('#settings-body .changed').length;
  $('settings-pending').textContent = count ? `${count} changed, not applied` : '';
}

// Typed values not applied are kept for their controller while another family or controller is shown.
function keepDrafts() {
  if (!state.serial) return;
  const drafts = state.drafts.get(state.serial) || new Map();
  for (const field of fields()) {
    if (field.classList.contains('changed')) drafts.set(draftKey(field), field.value);
    else drafts.delete(draftKey(field));
  }
  state.drafts.set(state.serial, drafts);
}

function noteOf(field) { return field.parentElement.querySelector('.field-note'); }

function checkField(entry, field) {
  field.classList.toggle('changed', field.value !== field.dataset.held);
  const note = noteOf(field);
  const problem = field.tagName === 'SELECT' ? '' : problemOf(entry, field.value);
  field.classList.toggle('invalid', problem !== '');
  const rounded = problem ? null : roundedOf(entry, field.value);
  note.className = problem ? 'field-note limits' : rounded ? 'field-note rounded' : 'field-note';
  note.textContent = problem || (rounded ? `more decimals than the ${entry.decimals} this row keeps: it will be rounded` : '');
  markPending();
}

async function loadSettings() {
  if (!state.serial) return;
  keepDrafts();
  const generation = state.generation;
  const family = $('family').value;
  const rows = state.catalogue.filter((entry) => entry.family === family && entry.access !== 'action' && entry.access !== 'write');
  const result = await attempt(`read ${family} settings`, () => get(path(`/settings?family=${family}`)));
  if (generation !== state.generation || family !== $('family').value) return;
  const head = $('settings-head');
  const body = $('settings-body');
  head.textContent = '';
  body.textContent = '';
  if (!result) return;
  const drafts = state.drafts.get(state.serial) || new Map();
  const kinds = [...new Set(rows.map((entry) => entry.target))];
  const columns = kinds.includes('head') ? ['A', 'B'] : kinds.includes('out') ? ['1', '2'] : [];
  const columnKind = kinds.includes('head') ? 'head' : 'out';
  for (const title of ['Setting', ...(columns.length ? columns.map((c) => targetLabels[columnKind][c]) : []), ...(kinds.includes('none') ? ['Value'] : [])]) {
    const th = document.createElement('th');
    th.scope = 'col';
    th.textContent = title;
    head.append(th);
  }
  let restored = 0;
  for (const entry of rows) {
    const tr = document.createElement('tr');
    const name = document.createElement('th');
    name.scope = 'row';
    name.textContent = entry.name;
    tr.append(name);
    const cells = entry.target === 'none' ? [...columns.map(() => null), ''] : [...targetsOf(entry), ...(kinds.includes('none') ? [null] : [])];
    const choices = choicesOf(entry);
    for (const target of cells) {
      const td = document.createElement('td');
      tr.append(td);
      if (target === null) continue;
      const held = entry.target === 'none' ? result.values[entry.name] : (result.values[entry.name] || {})[target];
      if (entry.access === 'read') {
        td.textContent = namedValue(entry, held);
        continue;
      }
      let field;
      if (choices) {
        field = document.createElement('select');
        for (let value = entry.min; value <= entry.max; ++value) {
          const option = document.createElement('option');
          option.value = String(value);
          option.textContent = `${value} ${choices[String(value)]}`;
          field.append(option);
        }
        if (held !== null && held !== undefined && !(String(held) in choices)) {
          // A value outside the named ones is shown as it is, not as the first name.
          const option = document.createElement('option');
          option.value = String(held);
          option.textContent = String(held);
          field.append(option);
        }
      } else {
        field = document.createElement('input');
        field.type = 'text';
        field.inputMode = entry.type === 'decimal' ? 'decimal' : 'numeric';
      }
      field.value = formatValue(entry, held);
      field.dataset.name = entry.name;
      field.dataset.target = target;
      field.dataset.held = field.value;
      field.setAttribute('aria-label', `${entry.name} ${target ? targetLabels[entry.target][target] : ''}`.trim());
      const range = document.createElement('span');
      range.className = 'range';
      range.textContent = entry.range;
      const hint = document.createElement('span');
      hint.className = 'named';
      if (!choices && entry.values) {
        hint.textContent = Object.entries(entry.values).map(([value, text]) => `${value} ${text}`).join('; ');
      }
      const note = document.createElement('span');
      note.className = 'field-note';
      td.append(field, note, range, hint);
      const check = () => checkField(entry, field);
      field.addEventListener(choices ? 'change' : 'input', check);
      // Enter applies, as the Apply button does.
      field.addEventListener('keydown', (event) => {
        if (event.key === 'Enter') {
          event.preventDefault();
          applySettings();
        }
      });
      const draft = drafts.get(draftKey(field));
      if (draft !== undefined && draft !== field.value) {
        field.value = draft;
        ++restored;
        check();
      }
    }
    body.append(tr);
  }
  markPending();
  if (restored) $('settings-pending').textContent += ' (typed before, kept for this controller)';
}
loaders.settings = loadSettings;
$('family').addEventListener('change', loadSettings);
$('settings-reload').addEventListener('click', () => {
  // Read again means the controller's values: what was typed goes.
  if (state.serial) state.drafts.delete(state.serial);
  for (const field of fields()) field.classList.remove('changed');
  loadSettings();
});

let applying = false;
async function applySettings() {
  if (applying) return;
  applying = true;
  try {
    const generation = state.generation;
    for (const field of fields().filter((each) => each.classList.contains('changed'))) {
      const entry = entryNamed(field.dataset.name);
      const note = noteOf(field);
      const problem = problemOf(entry, field.value);
      if (problem) {
        // Nothing is sent for a value outside the limits: the limits are shown where it was typed.
        note.className = 'field-note limits';
        note.textContent = `${problem}; not sent`;
        continue;
      }
      const rounded = roundedOf(entry, field.value);
      const label = `set ${entry.name}${field.dataset.target ? ' ' + targetLabels[entry.target][field.dataset.target] : ''}`;
      const result = await attempt(label, () => put(path(`/settings/${entry.name}`), {
        target: field.dataset.target || null, value: Number(field.value),
      }));
      if (generation !== state.generation) return;
      if (!result) continue;
      const typed = field.value;
      field.value = formatValue(entry, result.value);
      field.dataset.held = field.value;
      field.classList.remove('changed', 'invalid');
      note.className = rounded ? 'field-note kept rounded' : 'field-note kept';
      note.textContent = rounded ? `${typed} was rounded: the controller keeps ${namedValue(entry, result.value)}`
                                 : `controller keeps ${namedValue(entry, result.value)}`;
    }
    keepDrafts();
    markPending();
  } finally {
    applying = false;
  }
}
$('settings-apply').addEventListener('click', applySettings);

// ---- Memories ---------------------------------------------------------------------------------------------
async function loadMemory() {
  if (!state.serial) return;
  const generation = state.generation;
  const memory = await attempt('memory', () => get(path('/memory')));
  if (memory && generation === state.generation) showMemory(memory.active);
}
function showMemory(active) {
  $('memory-active').textContent = String(active);
  $('memory-badge').textContent = `memory ${active}`;
}
loaders.memories = loadMemory;
function memoryForm(id, action, body) {
  $(id).addEventListener('submit', async (event) => {
    event.preventDefault();
    const generation = state.generation;
    const result = await attempt(`memory ${action}`, () => post(path(`/memory/${action}`), body()));
    if (result && generation === state.generation) showMemory(result.active);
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
  const generation = state.generation;
  const status = await attempt('buffer status', () => get(path('/buffer/status')));
  if (status && generation === state.generation) showStatus(status);
}
async function loadBuffer() {
  if (!state.serial) return;
  const generation = state.generation;
  const result = await attempt('read buffering settings', () => get(path('/settings?family=buffering')));
  if (generation !== state.generation) return;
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
  const generation = state.generation;
  const status = await attempt('buffer start', () => post(path('/buffer/start')));
  if (status && generation === state.generation) showStatus(status);
});
$('buffer-stop').addEventListener('click', async () => {
  const generation = state.generation;
  const status = await attempt('buffer stop', () => post(path('/buffer/stop')));
  if (status && generation === state.generation) showStatus(status);
});

// The CSV is made of the points the page holds, so that it is what the plot shows.
let csvUrl = null;
function forgetCsv() {
  const csv = $('buffer-csv');
  csv.hidden = true;
  csv.removeAttribute('href');
  if (csvUrl) URL.revokeObjectURL(csvUrl);
  csvUrl = null;
}
function offerCsv(values, count, name) {
  forgetCsv();
  const lines = ['point,value'];
  for (let i = 0; i < count; ++i) lines.push(`${i + 1},${values[i].toFixed(6)}`);
  csvUrl = URL.createObjectURL(new Blob([lines.join('\n') + '\n'], { type: 'text/csv' }));
  const csv = $('buffer-csv');
  csv.href = csvUrl;
  csv.download = name;
  csv.hidden = false;
}

const fetchChunk = 12000;
async function fetchRecording() {
  const generation = state.generation;
  const serial = state.serial;
  const out = $('fetch-out').value;
  const form = $('fetch-form').value;
  const note = $('fetch-note');
  forgetCsv();
  note.textContent = '';
  const status = await attempt('buffer status', () => get(path('/buffer/status')));
  if (!status || generation !== state.generation) return;
  const last = status['final-data-point'];
  if (last < 1) {
    note.textContent = 'nothing recorded yet';
    return;
  }
  const progress = $('fetch-progress');
  progress.max = last;
  progress.value = 0;
  const values = new Float64Array(last);
  let read = 0;
  let failure = null;
  for (let from = 1; from <= last && !failure; from += fetchChunk) {
    const to = Math.min(from + fetchChunk - 1, last);
    try {
      const chunk = await get(path(`/buffer/data?out=${out}&form=${form}&from=${from}&to=${to}&chunk=${Math.min(fetchChunk, 99999)}`));
      if (generation !== state.generation) return;
      values.set(chunk.values, from - 1);
      read = to;
      progress.value = to;
      note.textContent = `${to} of ${last} points`;
    } catch (error) {
      if (generation !== state.generation) return;
      failure = error;
      report(`buffer fetch OUT${out} points ${from} to ${to}`, error);
      // The points read before the failure are kept (the error's "read").
      const part = error instanceof ApiError ? error.body.read : null;
      if (part && Array.isArray(part.values) && part.values.length && part.from === from) {
        values.set(part.values.slice(0, last - from + 1), from - 1);
        read = from - 1 + Math.min(part.values.length, last - from + 1);
        progress.value = read;
      }
    }
  }
  const chart = $('buffer-chart');
  if (!read) {
    note.textContent = `the fetch failed before any point was read: ${failure.message}`;
    return;
  }
  const started = performance.now();
  plotRecording(values.subarray(0, read));
  chart.dataset.points = String(read);
  chart.dataset.drawMs = String(Math.round(performance.now() - started));
  offerCsv(values, read, `${serial}-out${out}.csv`);
  note.textContent = failure
    ? `the fetch failed after point ${read} of ${last}: points 1 to ${read} of OUT${out} (${form}) are shown and in the CSV; ${failure.message}`
    : `${last} points of OUT${out} (${form})`;
  note.classList.toggle('warning', Boolean(failure));
}
function plotRecording(values) {
  const data = new Array(values.length);
  for (let i = 0; i < values.length; ++i) data[i] = [i + 1, values[i]];
  if (state.bufferChart) state.bufferChart.destroy();
  const chart = $('buffer-chart');
  // Dragging zooms (dygraphs' own interaction), a double-click shows the whole recording again.
  state.bufferChart = new Dygraph(chart, data, {
    labels: ['point', 'value'], xlabel: 'point', legend: 'always', colors: ['#1d4f91'], showRangeSelector: true, resizable: 'passive',
    interactionModel: Dygraph.defaultInteractionModel, digitsAfterDecimal: 6,
    axes: { y: { valueFormatter: (value) => Number(value).toFixed(6) } },
    drawCallback: (graph) => {
      const [from, to] = graph.xAxisRange();
      chart.dataset.range = `${Math.round(from)} ${Math.round(to)}`;
    },
  });
}
$('buffer-fetch').addEventListener('click', fetchRecording);

// ---- Backup and restore ----------------------------------------------------------------------------------------
// What a preview showed; cleared on every new preview and every refusal, so that the write
// button only ever writes the file whose differences are on screen.
let restoreFile = null;
function clearPreview() {
  restoreFile = null;
  $('restore-body').textContent = '';
  $('restore-table').hidden = true;
  $('restore-apply').hidden = true;
  $('restore-warning').hidden = true;
  $('restore-warning').textContent = '';
  $('restore-problems').textContent = '';
  $('restore-problems').hidden = true;
}
function listProblems(problems) {
  const list = $('restore-problems');
  list.textContent = '';
  for (const problem of problems) {
    const li = document.createElement('li');
    li.textContent = problem;
    list.append(li);
  }
  list.hidden = problems.length === 0;
}

$('restore-form').addEventListener('submit', async (event) => {
  event.preventDefault();
  clearPreview();
  const generation = state.generation;
  const serial = state.serial;
  const file = $('restore-file').files[0];
  const note = $('restore-note');
  if (!file) {
    note.textContent = 'choose a backup file first';
    return;
  }
  note.textContent = `reading ${file.name}…`;
  let parsed;
  try {
    parsed = JSON.parse(await file.text());
  } catch (error) {
    if (generation !== state.generation) return;
    note.textContent = `${file.name} is not JSON: ${error.message}; nothing has been written`;
    report('restore preview', new Error(`${file.name} is not JSON: ${error.message}`));
    return;
  }
  let preview;
  try {
    preview = await post(path('/restore/preview'), parsed);
  } catch (error) {
    if (generation !== state.generation) return;
    report('restore preview', error);
    const problems = error instanceof ApiError && Array.isArray(error.body.problems) ? error.body.problems : [];
    note.textContent = `${file.name} is refused: ${error.message}; nothing has been written`;
    listProblems(problems);
    return;
  }
  if (generation !== state.generation) return;
  const body = $('restore-body');
  for (const change of preview.changes) {
    const tr = document.createElement('tr');
    const entry = entryNamed(change.name);
    for (const text of [change.label, formatValue(entry, change.controller), formatValue(entry, change.file)]) {
      const td = document.createElement('td');
      td.textContent = text;
      tr.append(td);
    }
    body.append(tr);
  }
  const controllerSerial = preview.serial || serial;
  const fileSerial = 'file-serial' in preview ? preview['file-serial'] : (typeof parsed.serial === 'string' ? parsed.serial : null);
  if (fileSerial && fileSerial !== controllerSerial && preview.changes.length) {
    const warning = $('restore-warning');
    warning.textContent = `This backup was made from controller ${fileSerial}, not from ${controllerSerial}: writing puts ${fileSerial}'s settings onto ${controllerSerial}.`;
    warning.hidden = false;
  }
  note.textContent = `${preview.changes.length} of ${preview.settings} settings of ${file.name} differ from ${controllerSerial}; nothing has been written yet`;
  restoreFile = preview.changes.length ? { serial, parsed } : null;
  $('restore-table').hidden = preview.changes.length === 0;
  $('restore-apply').hidden = preview.changes.length === 0;
});
$('restore-apply').addEventListener('click', async () => {
  if (!restoreFile || restoreFile.serial !== state.serial) return;
  const { parsed } = restoreFile;
  const generation = state.generation;
  clearPreview();
  $('restore-note').textContent = 'writing…';
  try {
    const result = await post(path('/restore'), parsed);
    if (generation === state.generation) $('restore-note').textContent = `${result.written.length} settings written`;
  } catch (error) {
    report('restore', error);
    if (generation !== state.generation) return;
    const failed = error.body && error.body.failed ? error.body.failed.length : 0;
    $('restore-note').textContent = failed ? `restore incomplete: ${failed} settings not written` : `restore failed: ${error.message}`;
    if (error.body && Array.isArray(error.body.problems)) listProblems(error.body.problems);
  }
});

// ---- Start -------------------------------------------------------------------------------------------------------
(async () => {
  const catalogue = await attempt('catalogue', () => get('/catalogue'));
  if (catalogue) state.catalogue = catalogue.entries;
  await loadControllers();
})();
