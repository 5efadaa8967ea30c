// What scripts/bench-server's Node.js drivers share: one HTTP request answered as
// { status, body, ms }, an answer's kind, and a percentile of sorted figures.
import crypto from 'node:crypto';
import http from 'node:http';

// `localAddress`: the address the connection is made from (any of 127.0.0.0/8 on loopback).
export function request(base, agent, method, path, body, headers = {}, localAddress = undefined) {
  const url = new URL(base);
  const started = process.hrtime.bigint();
  return new Promise((resolve, reject) => {
    const req = http.request(
      { host: url.hostname, port: url.port, method, path, agent, headers, localAddress },
      (res) => {
        const chunks = [];
        res.on('data', (c) => chunks.push(c));
        res.on('end', () =>
          resolve({
            status: res.statusCode,
            body: Buffer.concat(chunks),
            ms: Number(process.hrtime.bigint() - started) / 1e6,
          }),
        );
      },
    );
    req.on('error', reject);
    if (body !== undefined) req.end(body);
    else req.end();
  });
}

export function percentile(sorted, p) {
  if (sorted.length === 0) return 0;
  return sorted[Math.min(sorted.length - 1, Math.floor((sorted.length * p) / 100))];
}

// A kind of answer: its status, or the error's code when it has one.
export function kindOf(res) {
  if (res.status < 400) return String(res.status);
  try {
    return JSON.parse(res.body).code ?? String(res.status);
  } catch {
    return String(res.status);
  }
}

// A client frame: text, masked as every client's must be.
export function clientFrame(text) {
  const payload = Buffer.from(text);
  const mask = crypto.randomBytes(4);
  const head =
    payload.length < 126
      ? Buffer.from([0x81, 0x80 | payload.length])
      : Buffer.from([0x81, 0x80 | 126, payload.length >> 8, payload.length & 0xff]);
  return Buffer.concat([head, mask, payload.map((b, i) => b ^ mask[i % 4])]);
}
