// The writers and the change subscribers of scripts/bench-server's busy-day run, each a
// closed loop printing one JSON line of figures when its time is up.
//   writers BASE APIKEY TOKEN BODIES_FILE COUNT SECONDS
//     COUNT writers, each inserting an appointment, confirming it and deleting it in turn;
//     prints cycles, cycle latencies (p50, p99 in µs), changes committed and failures.
//   subscribers BASE APIKEY TOKEN COUNT
//     COUNT WebSockets subscribed to every appointment change; on SIGUSR2 (the writers are
//     done), waits until no change has arrived for two seconds and prints each one's count
//     and how many were closed.
// Run with node --experimental-websocket (Node 20 has the client behind the flag).
import fs from 'node:fs';
import http from 'node:http';

import { percentile, request as shared } from './bench-client.mjs';

const [mode, base, apikey, token, ...rest] = process.argv.slice(2);
const url = new URL(base);
const headers = {
  apikey,
  authorization: `Bearer ${token}`,
  'content-type': 'application/json',
};

function request(agent, method, path, body, extra = {}) {
  return shared(base, agent, method, path, body, { ...headers, ...extra });
}

async function writers(bodiesFile, count, seconds) {
  const bodies = fs.readFileSync(bodiesFile, 'utf8').split('\n').filter(Boolean);
  const agent = new http.Agent({ keepAlive: true, maxSockets: Number(count) });
  const end = Date.now() + Number(seconds) * 1000;
  const latencies = [];
  let changes = 0;
  let failures = 0;
  const path = '/rest/v1/appointments';
  async function one(w) {
    for (let i = w; Date.now() < end; i += Number(count)) {
      const started = process.hrtime.bigint();
      const made = await request(agent, 'POST', path, bodies[i % bodies.length], {
        prefer: 'return=representation',
      });
      if (made.status !== 201) {
        failures++;
        continue;
      }
      changes++;
      const id = JSON.parse(made.body)[0].id;
      const confirmed = await request(
        agent,
        'PATCH',
        `${path}?id=eq.${id}`,
        '{"status":"confirmed"}',
      );
      if (confirmed.status === 204) changes++;
      else failures++;
      const removed = await request(agent, 'DELETE', `${path}?id=eq.${id}`);
      if (removed.status === 204) changes++;
      else failures++;
      latencies.push(Number(process.hrtime.bigint() - started) / 1000);
    }
  }
  await Promise.all(Array.from({ length: Number(count) }, (_, w) => one(w)));
  latencies.sort((a, b) => a - b);
  console.log(
    JSON.stringify({
      cycles: latencies.length,
      p50: Math.round(percentile(latencies, 50)),
      p99: Math.round(percentile(latencies, 99)),
      changes,
      failures,
    }),
  );
  agent.destroy();
}

async function subscribers(count) {
  const counts = new Array(Number(count)).fill(0);
  let closed = 0;
  let last = Date.now();
  const sockets = await Promise.all(
    counts.map(
      (_, i) =>
        new Promise((resolve, reject) => {
          const ws = new WebSocket(`ws://${url.host}/realtime/v1/websocket?apikey=${apikey}`);
          ws.onopen = () =>
            ws.send(
              JSON.stringify({
                type: 'subscribe',
                topic: `busy:${i}`,
                access_token: token,
                changes: [{ event: '*', schema: 'public', table: 'appointments' }],
              }),
            );
          ws.onmessage = (e) => {
            const frame = JSON.parse(e.data);
            if (frame.type === 'subscribed') resolve(ws);
            else if (frame.type === 'change') {
              counts[i]++;
              last = Date.now();
            } else if (frame.type === 'error') reject(new Error(e.data));
          };
          ws.onclose = () => closed++;
          ws.onerror = () => {};
        }),
    ),
  );
  // Ready: the caller starts the writers once this line is out.
  console.error('subscribed');
  await new Promise((r) => process.once('SIGUSR2', r));
  while (Date.now() - last < 2000) await new Promise((r) => setTimeout(r, 200));
  console.log(JSON.stringify({ counts, closed }));
  for (const ws of sockets) ws.close();
}

if (mode === 'writers') await writers(rest[0], rest[1], rest[2]);
else if (mode === 'subscribers') await subscribers(rest[0]);
else {
  console.error(`bench-busy-day: unknown mode ${mode}`);
  process.exit(2);
}
