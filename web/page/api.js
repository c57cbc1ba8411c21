// The JSON API of kvx7-web, and the log of what failed.
const base = '/api/v1';

// One error of the API as the log shows it: the operation and why.
export class ApiError extends Error {
  constructor(status, body) {
    super(body && body.error ? body.error : `HTTP ${status}`);
    this.status = status;
    this.body = body || {};
  }
}

const listeners = [];
export function onError(listener) { listeners.push(listener); }
export function report(operation, error) {
  for (const listener of listeners) listener(operation, error);
}

async function send(method, path, body) {
  const options = { method, headers: {}, credentials: 'same-origin' };
  if (body !== undefined) {
    options.headers['Content-Type'] = 'application/json';
    options.body = JSON.stringify(body);
  }
  let response;
  try {
    response = await fetch(base + path, options);
  } catch (failure) {
    throw new ApiError(0, { error: `${method} ${path}: the service cannot be reached (${failure.message})` });
  }
  const text = await response.text();
  let json = null;
  try { json = text ? JSON.parse(text) : null; } catch { json = { error: text }; }
  if (!response.ok) throw new ApiError(response.status, json);
  return json;
}

export const get = (path) => send('GET', path);
export const put = (path, body) => send('PUT', path, body);
export const post = (path, body) => send('POST', path, body === undefined ? {} : body);
export const url = (path) => base + path;

// ---- Live streams ----------------------------------------------------------------------------------
// A browser keeps at most six connections to one host, so a stream held by every open tab would
// starve the seventh. The tabs of one browser share their streams instead: the tab holding the
// lock "kvx7 stream leader" opens one stream per controller and rate that any tab wants and relays
// its events over a BroadcastChannel; when it closes, the lock passes to another tab, which opens
// them anew. Where locks are not offered (a page not served from 127.0.0.1 over plain HTTP), each
// tab holds its own stream and only while it is shown.

const quietLimitMs = 3500;  // the service sends a line every second at least
const retryDelaysMs = [500, 1000, 2000, 4000];

// One stream of Server-Sent Events read with fetch, so that a refusal (401, 503 with Retry-After)
// is seen and a stream gone quiet is noticed; it reconnects on its own until closed.
class Connection {
  constructor(path, onSample, onState) {
    this.path = path;
    this.onSample = onSample;
    this.onState = onState;
    this.closed = false;
    this.abort = null;
    this.run();
  }

  close() {
    this.closed = true;
    if (this.abort) this.abort.abort();
  }

  async run() {
    let failures = 0;
    while (!this.closed) {
      const abort = new AbortController();
      this.abort = abort;
      let why = '';
      let waitMs = retryDelaysMs[Math.min(failures, retryDelaysMs.length - 1)];
      let quiet = null;
      const watch = () => {
        clearTimeout(quiet);
        quiet = setTimeout(() => { why = 'no word from kvx7-web for 3 seconds'; abort.abort(); }, quietLimitMs);
      };
      try {
        watch();
        const response = await fetch(base + this.path, { credentials: 'same-origin', cache: 'no-store', signal: abort.signal,
                                                          headers: { Accept: 'text/event-stream' } });
        if (!response.ok) {
          const text = await response.text();
          let message = text;
          try { message = JSON.parse(text).error || text; } catch { /* not JSON: shown as it came */ }
          why = `the stream was refused: HTTP ${response.status}${message ? ', ' + message : ''}`;
          const after = Number(response.headers.get('Retry-After'));
          if (response.status === 503 && Number.isFinite(after) && after > 0) waitMs = after * 1000;
          throw new Error(why);
        }
        failures = 0;
        this.onState({ connected: true, why: '' });
        const reader = response.body.getReader();
        const decoder = new TextDecoder();
        let pending = '';
        for (;;) {
          const { value, done } = await reader.read();
          if (done) break;
          watch();
          this.onState({ connected: true, why: '' });
          pending += decoder.decode(value, { stream: true });
          let end;
          while ((end = pending.indexOf('\n\n')) >= 0) {
            const block = pending.slice(0, end);
            pending = pending.slice(end + 2);
            const data = block.split('\n').filter((line) => line.startsWith('data:')).map((line) => line.slice(5).trimStart()).join('\n');
            if (data) this.onSample(JSON.parse(data));
          }
        }
        why = why || 'kvx7-web ended the stream';
      } catch (failure) {
        why = why || `kvx7-web cannot be reached (${failure.message})`;
      }
      clearTimeout(quiet);
      if (this.closed) return;
      ++failures;
      this.onState({ connected: false, why });
      await new Promise((resolve) => setTimeout(resolve, waitMs));
    }
  }
}

const streamPath = (serial, rate) => `/controllers/${encodeURIComponent(serial)}/stream?rate=${rate}`;
const keyOf = (serial, rate) => JSON.stringify([serial, String(rate)]);
const tabId = `${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}`;
const local = new Map();  // key -> Set of {onSample, onState} of this tab
const lastState = new Map();  // key -> the last state this tab heard
const shared = typeof BroadcastChannel === 'function' && navigator.locks && typeof navigator.locks.request === 'function';

function deliverSample(key, sample) {
  for (const listener of local.get(key) || []) listener.onSample(sample);
}
function deliverState(key, state) {
  lastState.set(key, state);
  for (const listener of local.get(key) || []) listener.onState(state);
}

let channel = null;
let leading = false;
const wants = new Map();  // leader only: tab -> Set of keys
const open = new Map();  // leader only: key -> {connection, state}

function announce() {
  if (!channel) return;
  channel.postMessage({ kind: 'want', tab: tabId, keys: [...local.keys()] });
}

// The leader's connections follow what the tabs want: opened when wanted, closed when no tab wants them.
function reconcile() {
  if (!leading) return;
  const needed = new Set(local.keys());
  for (const keys of wants.values()) for (const key of keys) needed.add(key);
  for (const [key, item] of open) {
    if (!needed.has(key)) {
      item.connection.close();
      open.delete(key);
    }
  }
  for (const key of needed) {
    if (open.has(key)) continue;
    const [serial, rate] = JSON.parse(key);
    const item = { state: null, connection: null };
    open.set(key, item);
    item.connection = new Connection(streamPath(serial, rate),
      (sample) => { channel.postMessage({ kind: 'sample', key, sample }); deliverSample(key, sample); },
      (state) => {
        const changed = !item.state || item.state.connected !== state.connected || item.state.why !== state.why;
        item.state = state;
        // A follower hears of the stream at least at every line the service sends, so that it can
        // tell a quiet leader from a quiet stream.
        channel.postMessage({ kind: 'state', key, state });
        if (changed) deliverState(key, state);
      });
  }
}

async function forgetClosedTabs() {
  const held = new Set((await navigator.locks.query()).held.map((lock) => lock.name));
  let dropped = false;
  for (const tab of wants.keys()) {
    if (!held.has(`kvx7 tab ${tab}`)) {
      wants.delete(tab);
      dropped = true;
    }
  }
  if (dropped) reconcile();
}

if (shared) {
  channel = new BroadcastChannel('kvx7 streams');
  channel.onmessage = ({ data }) => {
    if (data.kind === 'sample') {
      deliverSample(data.key, data.sample);
      heard.set(data.key, Date.now());
    } else if (data.kind === 'state') {
      heard.set(data.key, Date.now());
      const before = lastState.get(data.key);
      if (!before || before.connected !== data.state.connected || before.why !== data.state.why) deliverState(data.key, data.state);
    } else if (data.kind === 'leader') {
      announce();
    } else if (leading && data.kind === 'want') {
      wants.set(data.tab, new Set(data.keys));
      reconcile();
      for (const key of data.keys) {
        const item = open.get(key);
        if (item && item.state) channel.postMessage({ kind: 'state', key, state: item.state });
      }
    } else if (leading && data.kind === 'bye') {
      wants.delete(data.tab);
      reconcile();
    }
  };
  // Held while this tab lives: the leader asks the locks which tabs are still open.
  navigator.locks.request(`kvx7 tab ${tabId}`, () => new Promise(() => {}));
  navigator.locks.request('kvx7 stream leader', () => {
    leading = true;
    channel.postMessage({ kind: 'leader' });
    reconcile();
    setInterval(forgetClosedTabs, 5000);
    return new Promise(() => {});
  });
  addEventListener('pagehide', () => channel.postMessage({ kind: 'bye', tab: tabId }));
}

// A follower that hears nothing of a stream (its leader frozen or gone) shows it lost.
const heard = new Map();  // key -> when the leader last spoke of it
if (shared) {
  setInterval(() => {
    if (leading) return;
    for (const key of local.keys()) {
      const last = heard.get(key) || 0;
      const state = lastState.get(key);
      if (Date.now() - last > quietLimitMs + 1500 && (!state || state.connected)) {
        deliverState(key, { connected: false, why: 'no word of the stream from the other tabs of this browser' });
      }
    }
  }, 1000);
}

// Fallback without locks: this tab's own connections, closed while the tab is hidden.
const own = new Map();  // key -> Connection
function reconcileOwn() {
  for (const [key, connection] of own) {
    if (!local.has(key) || document.hidden) {
      connection.close();
      own.delete(key);
    }
  }
  if (document.hidden) return;
  for (const key of local.keys()) {
    if (own.has(key)) continue;
    const [serial, rate] = JSON.parse(key);
    own.set(key, new Connection(streamPath(serial, rate), (sample) => deliverSample(key, sample), (state) => {
      const before = lastState.get(key);
      if (!before || before.connected !== state.connected || before.why !== state.why) deliverState(key, state);
    }));
  }
}
if (!shared) document.addEventListener('visibilitychange', reconcileOwn);

// Live samples of one controller at one rate: listener.onSample(sample) for each event,
// listener.onState({connected, why}) when the stream is lost or back. Returns a function that ends it.
export function subscribe(serial, rate, listener) {
  const key = keyOf(serial, rate);
  if (!local.has(key)) local.set(key, new Set());
  local.get(key).add(listener);
  heard.set(key, Date.now());
  if (lastState.has(key)) listener.onState(lastState.get(key));
  if (shared) {
    announce();
    reconcile();
  } else {
    reconcileOwn();
  }
  return () => {
    const listeners = local.get(key);
    if (!listeners) return;
    listeners.delete(listener);
    if (!listeners.size) {
      local.delete(key);
      lastState.delete(key);
    }
    if (shared) {
      announce();
      reconcile();
    } else {
      reconcileOwn();
    }
  };
}
