// A Sparkplug host for kvx7-web's tests and benchmark, on an implementation we did not write:
// mqtt for the broker, sparkplug-payload for the payloads.
//
//   node sparkplug_client.js PORT FILTER...                 one JSON line on stdout per message
//       ({"topic", "received" (ms), "bytes", "payload"}), and each line on stdin a message to
//       publish: {"topic", "payload" (a Sparkplug payload) or "text", "retain"}; "ready" once
//       subscribed, {"published": N} after each publication.
//   node sparkplug_client.js --summary SECONDS PORT FILTER...  one JSON line at the end: what
//       arrived in that time (counts, seq gaps, latency, bytes), for the benchmark.
'use strict';
const mqtt = require('mqtt');
const sparkplug = require('sparkplug-payload').get('spBv1.0');
const readline = require('readline');

const args = process.argv.slice(2);
let summarySeconds = 0;
if (args[0] === '--summary') {
    summarySeconds = Number(args[1]);
    args.splice(0, 2);
}
const [port, ...filters] = args;

// 64-bit numbers come as objects of two halves: as plain numbers (all of ours fit in 53 bits).
function plain(value) {
    if (value === null || typeof value !== 'object') {
        return value;
    }
    if (typeof value.toNumber === 'function') {
        return value.toNumber();
    }
    if (Buffer.isBuffer(value) || value instanceof Uint8Array) {
        return Buffer.from(value).toString('base64');
    }
    if (Array.isArray(value)) {
        return value.map(plain);
    }
    const out = {};
    for (const [key, item] of Object.entries(value)) {
        out[key] = plain(item);
    }
    return out;
}

function decode(topic, bytes) {
    if (topic.startsWith('spBv1.0/STATE/') || !topic.startsWith('spBv1.0/')) {
        return { text: bytes.toString('utf8') };
    }
    try {
        return plain(sparkplug.decodePayload(bytes));
    } catch (error) {
        return { undecodable: String(error) };
    }
}

const client = mqtt.connect(`mqtt://127.0.0.1:${port}`, { protocolVersion: 4, clean: true, reconnectPeriod: 200 });
client.on('error', (error) => process.stderr.write(`sparkplug_client: ${error}\n`));

if (summarySeconds > 0) {
    const stats = { messages: {}, gaps: 0, latencies: [], inside: [], ddataBytes: 0, ddata: 0, jsonBytes: 0, json: 0, undecodable: 0, devices: {} };
    let lastSeq = null;
    client.on('message', (topic, bytes) => {
        const received = Date.now();
        if (!topic.startsWith('spBv1.0/')) {
            if (topic.endsWith('/measurement')) {
                stats.json += 1;
                stats.jsonBytes += bytes.length;
            }
            return;
        }
        const type = topic.split('/')[2];
        stats.messages[type] = (stats.messages[type] || 0) + 1;
        let payload;
        try {
            payload = sparkplug.decodePayload(bytes);
        } catch (error) {
            stats.undecodable += 1;
            return;
        }
        // Only the numbers needed, made plain here: the host keeps up with thousands a second.
        const seq = payload.seq === undefined || payload.seq === null ? null : plain(payload.seq);
        if (type !== 'NDEATH') {
            if (type !== 'NBIRTH' && lastSeq !== null && seq !== (lastSeq + 1) % 256) {
                stats.gaps += 1;
            }
            lastSeq = seq;
        }
        if (type === 'DDATA') {
            stats.ddata += 1;
            stats.ddataBytes += bytes.length;
            const device = topic.split('/')[4];
            const value = (payload.metrics || []).find((m) => m.alias !== undefined && typeof m.value === 'number' && m.timestamp);
            if (value) {
                const stamp = plain(value.timestamp);
                stats.devices[device] = (stats.devices[device] || 0) + 1;
                stats.latencies.push(received - stamp);
                stats.inside.push(plain(payload.timestamp) - stamp);
            }
        }
    });
    client.on('connect', () => {
        client.subscribe(filters, { qos: 0 }, () => {
            process.stdout.write('ready\n');
            setTimeout(() => {
                const quantile = (list, q) => {
                    const sorted = list.sort((a, b) => a - b);
                    return sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] : null;
                };
                // p99Inside: from the value's time stamp to the payload's, the part spent in the service.
                const summary = { ...stats, latencies: undefined, inside: undefined, p50: quantile(stats.latencies, 0.5), p99: quantile(stats.latencies, 0.99),
                                  p99Inside: quantile(stats.inside, 0.99), samples: stats.latencies.length };
                process.stdout.write(JSON.stringify(summary) + '\n');
                client.end(true, () => process.exit(0));
            }, summarySeconds * 1000);
        });
    });
} else {
    client.on('message', (topic, bytes, packet) => {
        const line = { topic, received: Date.now(), bytes: bytes.length, retain: packet.retain, payload: decode(topic, bytes) };
        process.stdout.write(JSON.stringify(line) + '\n');
    });
    let subscribed = false;
    client.on('connect', () => {
        client.subscribe(filters, { qos: 1 }, () => {
            if (!subscribed) {
                subscribed = true;
                process.stdout.write('"ready"\n');
            }
        });
    });
    let published = 0;
    const input = readline.createInterface({ input: process.stdin });
    input.on('line', (line) => {
        if (!line.trim()) {
            return;
        }
        const message = JSON.parse(line);
        const body = message.payload !== undefined ? Buffer.from(sparkplug.encodePayload(message.payload)) : Buffer.from(message.raw !== undefined ? Buffer.from(message.raw, 'base64') : message.text);
        client.publish(message.topic, body, { qos: 1, retain: Boolean(message.retain) }, () => {
            published += 1;
            process.stdout.write(JSON.stringify({ published }) + '\n');
        });
    });
    input.on('close', () => client.end(true, () => process.exit(0)));
}
