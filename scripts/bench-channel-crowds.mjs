// The crowds of scripts/bench-server's noisy-channel-crowds run, each printing one JSON line of
// figures when its time is up.
//   staff BASE APIKEY TOKENS_FILE SECONDS
//     One staff account a line of TOKENS_FILE, each from its own address (127.2.0.K), holding its
//     user's bound of change entries: 16 connections x 32 topics x 8 unfiltered entries on
//     appointments, DELETE and UPDATE in turn, for SECONDS once all are answered (says
//     "subscribed" on stderr then); prints the topics subscribed and refused, and how many
//     connections the server closed.
//   flood BASE APIKEY CLINIC SLUG ADDRESSES CONNECTIONS SECONDS
//     CONNECTIONS connections spread over ADDRESSES addresses (127.3.0.1 on), each looping slow
//     page calls naming the clinic: a create_public_booking with none of the patient's fields,
//     and a redeem_privilege_coupon of a code there is none of; prints the answers' kinds.
//   patients BASE APIKEY CLINIC SLUG TRIES SECONDS
//     Spread over SECONDS, TRIES patients' calls of the clinic's booking page (its details by
//     SLUG, its colour, its busy slots), each from a fresh address (127.4.0.0/16) on a new
//     connection; prints the answers' kinds, p99 and how many were 2xx.
// Run with node --experimental-websocket, as bench-noisy-neighbour.mjs.
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';

import { clientFrame, percentile, request as send } from './bench-client.mjs';

const [mode, base, apikey, ...rest] = process.argv.slice(2);
const url = new URL(base);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const json = { apikey, 'content-type': 'application/json' };

function kindOf(res) {
  if (res.status < 400) return String(res.status);
  try {
    return JSON.parse(res.body).code ?? String(res.status);
  } catch {
    return String(res.status);
  }
}

function answers(results) {
  const kinds = {};
  for (const r of results) kinds[r.kind] = (kinds[r.kind] ?? 0) + 1;
  const ms = results.map((r) => r.ms).sort((a, b) => a - b);
  return { kinds, p99: +percentile(ms, 99).toFixed(0), longest: +(ms.at(-1) ?? 0).toFixed(0) };
}

async function call(agent, path, body, from) {
  try {
    const res = await send(base, agent, 'POST', path, JSON.stringify(body), json, from);
    return { kind: kindOf(res), ms: res.ms };
  } catch (e) {
    return { kind: e.code ?? 'error', ms: 0 };
  }
}

// A change connection from `from` subscribing `frames`; resolves once each is answered, with
// the socket and how many were subscribed and refused. The socket keeps reading.
function subscribeFrom(from, frames) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(
      { host: url.hostname, port: Number(url.port), localAddress: from },
      () =>
        socket.write(
          `GET /realtime/v1/websocket?apikey=${apikey} HTTP/1.1\r\nHost: ${url.host}\r\n` +
            'Upgrade: websocket\r\nConnection: Upgrade\r\n' +
            `Sec-WebSocket-Key: ${crypto.randomBytes(16).toString('base64')}\r\n` +
            'Sec-WebSocket-Version: 13\r\n\r\n',
        ),
    );
    let seen = '';
    let upgraded = false;
    let done = false;
    socket.on('data', (chunk) => {
      if (done) return;
      seen += chunk.toString('latin1');
      if (!upgraded && seen.includes('\r\n\r\n')) {
        if (!seen.startsWith('HTTP/1.1 101')) return reject(new Error(seen.split('\r\n')[0]));
        upgraded = true;
        for (const f of frames) socket.write(clientFrame(JSON.stringify(f)));
      }
      const subscribed = seen.split('"subscribed"').length - 1;
      const refused = seen.split('"type":"error"').length - 1;
      if (upgraded && subscribed + refused >= frames.length) {
        done = true;
        resolve({ socket, subscribed, refused });
      }
    });
    socket.on('error', reject);
  });
}

async function staff(tokensFile, seconds) {
  const tokens = fs.readFileSync(tokensFile, 'utf8').split('\n').filter(Boolean);
  const conns = [];
  await Promise.all(
    tokens.flatMap((token, k) =>
      Array.from({ length: 16 }, async (_, c) => {
        const frames = Array.from({ length: 32 }, (_, t) => ({
          type: 'subscribe',
          topic: `staff:${c}:${t}`,
          access_token: token,
          changes: Array.from({ length: 8 }, (_, e) => ({
            event: e % 2 ? 'UPDATE' : 'DELETE',
            schema: 'public',
            table: 'appointments',
          })),
        }));
        conns.push(await subscribeFrom(`127.2.0.${k + 1}`, frames));
      }),
    ),
  );
  let closed = 0;
  for (const { socket } of conns) {
    socket.on('close', () => closed++);
    socket.on('error', () => {});
  }
  console.error('subscribed');
  await sleep(Number(seconds) * 1000);
  const out = {
    connections: conns.length,
    subscribed: conns.reduce((n, c) => n + c.subscribed, 0),
    refused: conns.reduce((n, c) => n + c.refused, 0),
    closed_by_server: closed,
  };
  for (const { socket } of conns) socket.destroy();
  console.log(JSON.stringify(out));
}

async function flood(clinic, slug, addresses, connections, seconds) {
  const end = Date.now() + Number(seconds) * 1000;
  const slow = [
    ['/rest/v1/rpc/create_public_booking', { p_clinic_id: clinic }],
    [
      '/rest/v1/rpc/redeem_privilege_coupon',
      { p_slug: slug, p_code: 'NOPE-1', p_phone: '9000000000' },
    ],
  ];
  const agents = Array.from(
    { length: Number(addresses) },
    () => new http.Agent({ keepAlive: true, maxSockets: Infinity }),
  );
  const results = [];
  await Promise.all(
    Array.from({ length: Number(connections) }, async (_, c) => {
      const a = c % Number(addresses);
      const from = `127.3.${a >> 8}.${1 + (a & 255)}`;
      for (let i = c; Date.now() < end; i++) {
        const answer = await call(agents[a], ...slow[i % slow.length], from);
        results.push(answer);
        if (answer.ms === 0) await sleep(100);
      }
    }),
  );
  for (const a of agents) a.destroy();
  console.log(JSON.stringify(answers(results)));
}

async function patients(clinic, slug, tries, seconds) {
  const n = Number(tries);
  const gap = (Number(seconds) * 1000) / n;
  const calls = [
    ['/rest/v1/rpc/get_clinic_booking_info', { p_slug: slug }],
    ['/rest/v1/rpc/get_clinic_booking_color', { p_slug: slug }],
    ['/rest/v1/rpc/get_public_busy_slots', { p_clinic_id: clinic, p_date: '2027-03-01' }],
  ];
  const results = [];
  await Promise.all(
    Array.from({ length: n }, async (_, i) => {
      await sleep(gap * i);
      const agent = new http.Agent({ keepAlive: false });
      results.push(
        await call(agent, ...calls[i % calls.length], `127.4.${i >> 8}.${1 + (i & 255)}`),
      );
    }),
  );
  console.log(
    JSON.stringify({
      ...answers(results),
      tries: n,
      ok: results.filter((r) => r.kind.startsWith('2')).length,
    }),
  );
}

if (mode === 'staff') await staff(...rest);
else if (mode === 'flood') await flood(...rest);
else if (mode === 'patients') await patients(...rest);
else {
  console.error(`unknown mode ${mode}`);
  process.exit(2);
}
