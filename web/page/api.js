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
