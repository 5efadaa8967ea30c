// The two clinics of scripts/bench-server's noisy-neighbour run, each printing one JSON line of
// figures when its time is up.
//   quiet BASE APIKEY TOKEN EMAIL PASSWORD BODIES_FILE APPOINTMENT INVOICE SECONDS
//     One of each at a time, in a loop: a one-row read, a procedure call (clinic_role), an
//     appointment insert, a payment of 1 on INVOICE and a sign-in (each from an address of
//     127.S.0.0/16 no call came from before, S a second octet from 16 to 250 drawn for the run:
//     a sign-in makes its address known to the account), and a subscriber to the clinic's appointment
//     changes; prints each kind's count, p50, p99 and failures (ms), and how long each inserted
//     appointment's change took to arrive after its insert was answered.
//   burst BASE APIKEY TOKEN PATH COUNT DELAY_SECONDS
//     COUNT reads of PATH at once, each on its own connection, after the delay.
//   loop BASE APIKEY TOKEN PATH COUNT SECONDS
//     COUNT connections reading PATH one after the other.
//   stuck BASE APIKEY TOKEN COUNT BODIES_FILE SECONDS
//     COUNT subscriptions to the clinic's appointment changes that never read once subscribed,
//     while four writers insert appointments (BODIES_FILE) for them.
//   crowd BASE APIKEY - EMAIL PASSWORD FIRST_ADDRESS ADDRESSES CONNECTIONS SECONDS
//     Callers without a clinic: from each of ADDRESSES loopback addresses 127.0.1.FIRST_ADDRESS
//     on, CONNECTIONS connections in a loop, half signing in to EMAIL, half signing up new
//     accounts.
//   strangers BASE APIKEY - FIRST COUNT SECONDS
//     A crowd of strangers needing no clinic: addresses FIRST to FIRST+COUNT-1 of the 1,000 of
//     127.1.0.1 to 127.1.3.250, two connections each, each connection in a loop of one kind of
//     call (in turn over the connections): anonymous reads, reads with a bad token,
//     wrong-password sign-ins of random e-mails, bogus refreshes, get_public_busy_slots and
//     get_consent_link of random ids and tokens; prints each call's answer kinds and p99.
//   door BASE APIKEY - EMAIL PASSWORD KNOWN_ADDRESS CLINIC CONSENT_TOKEN TRIES SECONDS
//     Beside it, spread over SECONDS, TRIES each of: EMAIL signing in from KNOWN_ADDRESS (where
//     it signed in before), EMAIL signing in from a fresh address, and a patient's
//     get_public_busy_slots of CLINIC and get_consent_link of CONSENT_TOKEN, each from a fresh
//     address; prints each one's answers, p99 and how many were 200 within 1 s.
//   writes BASE APIKEY TOKEN METHOD PATH BODY COUNT SECONDS
//     COUNT connections sending METHOD PATH with BODY (- for none) one after the other.
//   filtered BASE APIKEY TOKEN CONNECTIONS TOPICS CHANGES SECONDS
//     CONNECTIONS change connections of TOKEN's user, each subscribing TOPICS topics of CHANGES
//     entries {"event":"*","table":"appointments","filter":"id=eq.<random uuid>"} (they match
//     nothing), held for SECONDS once all are answered (says "subscribed" on stderr then);
//     prints the topics subscribed, those refused by message, and the upgrades refused.
//   paced BASE APIKEY TOKEN BODIES_FILE RATE SECONDS
//     RATE appointment inserts a second (BODIES_FILE) whatever their answers take.
//   burst, loop, writes, paced and crowd print each answer kind's count (status, or 57014) and the
//   p99 and
//   longest wait (ms), crowd also those of its refusals (429 and 503); stuck prints the writes.
// Run with node --experimental-websocket (Node 20 has the client behind the flag).
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';

import { clientFrame, kindOf, percentile, request as send } from './bench-client.mjs';

const [mode, base, apikey, token, ...rest] = process.argv.slice(2);
const url = new URL(base);
const headers = { apikey, authorization: `Bearer ${token}`, 'content-type': 'application/json' };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function figures(ms, failures) {
  ms.sort((a, b) => a - b);
  return {
    n: ms.length,
    p50: +percentile(ms, 50).toFixed(1),
    p99: +percentile(ms, 99).toFixed(1),
    failures,
  };
}

async function quiet(email, password, bodiesFile, appointment, invoice, seconds) {
  const bodies = fs.readFileSync(bodiesFile, 'utf8').split('\n').filter(Boolean);
  const end = Date.now() + Number(seconds) * 1000;
  const answered = new Map();
  const arrived = new Map();
  const ws = new WebSocket(`ws://${url.host}/realtime/v1/websocket?apikey=${apikey}`);
  await new Promise((resolve, reject) => {
    ws.onopen = () =>
      ws.send(
        JSON.stringify({
          type: 'subscribe',
          topic: 'quiet:appointments',
          access_token: token,
          changes: [{ event: 'INSERT', schema: 'public', table: 'appointments' }],
        }),
      );
    ws.onmessage = (e) => {
      const frame = JSON.parse(e.data);
      if (frame.type === 'subscribed') resolve();
      else if (frame.type === 'change') arrived.set(frame.record.id, performance.now());
      else if (frame.type === 'error') reject(new Error(e.data));
    };
  });
  const freshOctet = 16 + crypto.randomInt(235);
  const kinds = {
    read: () => ['GET', `/rest/v1/appointments?select=*&id=eq.${appointment}`, undefined, {}],
    rpc: () => ['POST', '/rest/v1/rpc/clinic_role', '{}', {}],
    write: (i) => [
      'POST',
      '/rest/v1/appointments',
      bodies[i % bodies.length],
      { prefer: 'return=representation' },
    ],
    payment: () => [
      'POST',
      '/rest/v1/rpc/record_invoice_payment',
      JSON.stringify({
        p_invoice_id: invoice,
        p_amount: 1,
        p_payment_method: 'Cash',
        p_paid_on: new Date().toISOString().slice(0, 10),
      }),
      {},
    ],
    signin: (i) => [
      'POST',
      '/auth/v1/token?grant_type=password',
      JSON.stringify({ email, password }),
      { authorization: '' },
      `127.${freshOctet}.${(i >> 8) & 255}.${i & 255}`,
    ],
  };
  const out = {};
  await Promise.all(
    Object.entries(kinds).map(async ([name, make]) => {
      const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
      const ms = [];
      let failures = 0;
      for (let i = 0; Date.now() < end; i++) {
        const [method, path, body, extra, from] = make(i);
        const res = await send(base, agent, method, path, body, { ...headers, ...extra }, from);
        if (res.status >= 300) failures++;
        else ms.push(res.ms);
        if (name === 'write' && res.status === 201)
          answered.set(JSON.parse(res.body)[0].id, performance.now());
        // A clinic's screens, not a load: a call every 20 ms of each kind.
        await sleep(20);
      }
      out[name] = figures(ms, failures);
      agent.destroy();
    }),
  );
  await sleep(1000);
  const delays = [];
  let missing = 0;
  for (const [id, at] of answered) {
    if (arrived.has(id)) delays.push(Math.max(0, arrived.get(id) - at));
    else missing++;
  }
  out.notify = figures(delays, missing);
  ws.close();
  console.log(JSON.stringify(out));
}

function answers(results) {
  const kinds = {};
  for (const r of results) kinds[r.kind] = (kinds[r.kind] ?? 0) + 1;
  const ms = results.map((r) => r.ms).sort((a, b) => a - b);
  return { kinds, p99: +percentile(ms, 99).toFixed(0), longest: +(ms.at(-1) ?? 0).toFixed(0) };
}

// A refusal of the limits or the pool's bound.
const refusal = (r) => /^(429|503|over_request_rate_limit)$/.test(r.kind);

async function timed(agent, path) {
  try {
    const res = await send(base, agent, 'GET', path, undefined, headers);
    return { kind: kindOf(res), ms: res.ms };
  } catch (e) {
    return { kind: e.code ?? 'error', ms: 0 };
  }
}

async function burst(path, count, delay) {
  await sleep(Number(delay) * 1000);
  const agent = new http.Agent({ keepAlive: false, maxSockets: Infinity });
  const results = await Promise.all(
    Array.from({ length: Number(count) }, () => timed(agent, path)),
  );
  console.log(JSON.stringify(answers(results)));
}

async function loop(path, count, seconds) {
  const end = Date.now() + Number(seconds) * 1000;
  const agent = new http.Agent({ keepAlive: true, maxSockets: Number(count) });
  const results = [];
  await Promise.all(
    Array.from({ length: Number(count) }, async () => {
      while (Date.now() < end) results.push(await timed(agent, path));
    }),
  );
  console.log(JSON.stringify(answers(results)));
  agent.destroy();
}

async function writes(method, path, body, count, seconds) {
  const end = Date.now() + Number(seconds) * 1000;
  const agent = new http.Agent({ keepAlive: true, maxSockets: Number(count) });
  const results = [];
  await Promise.all(
    Array.from({ length: Number(count) }, async () => {
      while (Date.now() < end) {
        const extra = { authorization: headers.authorization };
        results.push(await answerOf(agent, method, path, body === '-' ? undefined : body, extra));
      }
    }),
  );
  console.log(JSON.stringify(answers(results)));
  agent.destroy();
}

async function crowd(email, password, first, addresses, connections, seconds) {
  const end = Date.now() + Number(seconds) * 1000;
  const results = [];
  const calls = [];
  for (let a = 0; a < Number(addresses); a++) {
    const from = `127.0.1.${Number(first) + a}`;
    const agent = new http.Agent({ keepAlive: true, maxSockets: Number(connections) });
    for (let c = 0; c < Number(connections); c++) {
      calls.push(
        (async () => {
          for (let i = 0; Date.now() < end; i++) {
            const [path, body] =
              c % 2 === 0
                ? ['/auth/v1/token?grant_type=password', { email, password }]
                : [
                    '/auth/v1/signup',
                    { email: `crowd-${from}-${c}-${i}@bench.test`, password: 'crowd-password' },
                  ];
            try {
              const res = await send(
                base,
                agent,
                'POST',
                path,
                JSON.stringify(body),
                { apikey, 'content-type': 'application/json' },
                from,
              );
              results.push({ kind: kindOf(res), ms: res.ms });
            } catch (e) {
              results.push({ kind: e.code ?? 'error', ms: 0 });
            }
          }
        })(),
      );
    }
  }
  await Promise.all(calls);
  const refused = answers(results.filter(refusal));
  console.log(
    JSON.stringify({
      ...answers(results),
      refused_p99: refused.p99,
      refused_longest: refused.longest,
    }),
  );
}

// The crowd's addresses: 127.1.0.1 to 127.1.3.250.
const strangerAddress = (k) => `127.1.${Math.floor(k / 250)}.${1 + (k % 250)}`;
const randomHex = (bytes) => crypto.randomBytes(bytes).toString('hex');

// One call without a clinic's token from `from`: its answer's kind and time, or the
// connection's error.
async function answerOf(agent, method, path, body, extra, from) {
  try {
    const res = await send(
      base,
      agent,
      method,
      path,
      body,
      { apikey, 'content-type': 'application/json', ...extra },
      from,
    );
    return { kind: kindOf(res), ms: res.ms };
  } catch (e) {
    return { kind: e.code ?? 'error', ms: 0 };
  }
}

const strangerCalls = {
  'anonymous read': () => ['GET', '/rest/v1/patients?select=id&limit=1', undefined, {}],
  'bad-token read': () => [
    'GET',
    '/rest/v1/patients?select=id&limit=1',
    undefined,
    { authorization: `Bearer x.${randomHex(16)}.y` },
  ],
  'wrong password': () => [
    'POST',
    '/auth/v1/token?grant_type=password',
    JSON.stringify({ email: `${randomHex(6)}@stranger.test`, password: 'wrong-password' }),
    {},
  ],
  'bogus refresh': () => [
    'POST',
    '/auth/v1/token?grant_type=refresh_token',
    JSON.stringify({ refresh_token: randomHex(32) }),
    {},
  ],
  'busy slots': () => [
    'POST',
    '/rest/v1/rpc/get_public_busy_slots',
    JSON.stringify({ p_clinic_id: crypto.randomUUID(), p_date: '2027-03-01' }),
    {},
  ],
  'consent link': () => [
    'POST',
    '/rest/v1/rpc/get_consent_link',
    JSON.stringify({ p_token: randomHex(16) }),
    {},
  ],
};

async function strangers(first, count, seconds) {
  const end = Date.now() + Number(seconds) * 1000;
  const kinds = Object.keys(strangerCalls);
  const results = Object.fromEntries(kinds.map((k) => [k, []]));
  const calls = [];
  for (let k = Number(first); k < Number(first) + Number(count); k++) {
    const from = strangerAddress(k);
    const agent = new http.Agent({ keepAlive: true, maxSockets: 2 });
    for (let c = 0; c < 2; c++) {
      const kind = kinds[(k * 2 + c) % kinds.length];
      calls.push(
        (async () => {
          while (Date.now() < end) {
            const answer = await answerOf(agent, ...strangerCalls[kind](), from);
            results[kind].push(answer);
            // A connection refused: not at once again.
            if (answer.ms === 0) await sleep(100);
          }
        })(),
      );
    }
  }
  await Promise.all(calls);
  console.log(JSON.stringify(Object.fromEntries(kinds.map((k) => [k, answers(results[k])]))));
}

async function door(email, password, known, clinic, consentToken, tries, seconds) {
  const n = Number(tries);
  const gap = (Number(seconds) * 1000) / n;
  // Fresh addresses no call came from: one of 127.0.6.0/23 each.
  let fresh = 0;
  const freshAddress = () => `127.0.${6 + (fresh >> 8)}.${fresh++ & 255}`;
  const probes = {
    'known-address sign-in': () => [
      '/auth/v1/token?grant_type=password',
      { email, password },
      known,
    ],
    'fresh-address sign-in': () => [
      '/auth/v1/token?grant_type=password',
      { email, password },
      freshAddress(),
    ],
    'patient busy slots': () => [
      '/rest/v1/rpc/get_public_busy_slots',
      { p_clinic_id: clinic, p_date: '2027-03-01' },
      freshAddress(),
    ],
    'patient consent link': () => [
      '/rest/v1/rpc/get_consent_link',
      { p_token: consentToken },
      freshAddress(),
    ],
  };
  const out = {};
  await Promise.all(
    Object.entries(probes).map(async ([name, make], p) => {
      await sleep((gap * p) / 4);
      const results = [];
      for (let i = 0; i < n; i++) {
        const started = Date.now();
        const [path, body, from] = make();
        // A new connection each time, as a phone or a new browser tab makes.
        const agent = new http.Agent({ keepAlive: false });
        results.push(await answerOf(agent, 'POST', path, JSON.stringify(body), {}, from));
        await sleep(Math.max(0, gap - (Date.now() - started)));
      }
      out[name] = {
        ...answers(results),
        tries: n,
        within_1s: results.filter((r) => r.kind === '200' && r.ms <= 1000).length,
      };
    }),
  );
  console.log(JSON.stringify(out));
}

// A subscription on a raw socket, which stops reading once it is confirmed.
function neverReads(i) {
  return new Promise((resolve, reject) => {
    const socket = net.connect({ host: url.hostname, port: Number(url.port) }, () =>
      socket.write(
        `GET /realtime/v1/websocket?apikey=${apikey} HTTP/1.1\r\nHost: ${url.host}\r\n` +
          'Upgrade: websocket\r\nConnection: Upgrade\r\n' +
          `Sec-WebSocket-Key: ${crypto.randomBytes(16).toString('base64')}\r\n` +
          'Sec-WebSocket-Version: 13\r\n\r\n',
      ),
    );
    let seen = Buffer.alloc(0);
    let upgraded = false;
    socket.on('data', (chunk) => {
      seen = Buffer.concat([seen, chunk]);
      if (!upgraded && seen.includes('\r\n\r\n')) {
        upgraded = true;
        socket.write(
          clientFrame(
            JSON.stringify({
              type: 'subscribe',
              topic: `stuck:${i}`,
              access_token: token,
              changes: [{ event: '*', schema: 'public', table: 'appointments' }],
            }),
          ),
        );
      }
      if (upgraded && seen.includes('"subscribed"')) {
        socket.pause();
        resolve(socket);
      }
    });
    socket.on('error', reject);
  });
}

async function stuck(count, bodiesFile, seconds) {
  const sockets = await Promise.all(Array.from({ length: Number(count) }, (_, i) => neverReads(i)));
  for (const s of sockets) s.on('error', () => {});
  const bodies = fs.readFileSync(bodiesFile, 'utf8').split('\n').filter(Boolean);
  const end = Date.now() + Number(seconds) * 1000;
  const agent = new http.Agent({ keepAlive: true, maxSockets: 4 });
  let writes = 0;
  await Promise.all(
    Array.from({ length: 4 }, async (_, w) => {
      for (let i = w; Date.now() < end; i += 4) {
        const res = await send(
          base,
          agent,
          'POST',
          '/rest/v1/appointments',
          bodies[i % bodies.length],
          headers,
        );
        if (res.status === 201) writes++;
      }
    }),
  );
  console.log(JSON.stringify({ subscribed: sockets.length, writes }));
  for (const s of sockets) s.destroy();
  agent.destroy();
}

async function filtered(connections, topics, changes, seconds) {
  let subscribed = 0;
  let upgradeRefused = 0;
  const refused = {};
  const sockets = [];
  await Promise.all(
    Array.from(
      { length: Number(connections) },
      () =>
        new Promise((resolve) => {
          const ws = new WebSocket(`ws://${url.host}/realtime/v1/websocket?apikey=${apikey}`);
          let opened = false;
          let answered = 0;
          const answer = () => ++answered === Number(topics) && resolve();
          ws.onopen = () => {
            opened = true;
            sockets.push(ws);
            for (let t = 0; t < Number(topics); t++) {
              const entries = Array.from({ length: Number(changes) }, () => ({
                event: '*',
                table: 'appointments',
                filter: `id=eq.${crypto.randomUUID()}`,
              }));
              ws.send(
                JSON.stringify({
                  type: 'subscribe',
                  topic: `crowd:${t}`,
                  access_token: token,
                  changes: entries,
                }),
              );
            }
          };
          ws.onmessage = (e) => {
            const frame = JSON.parse(e.data);
            if (frame.type === 'subscribed') subscribed++;
            else if (frame.type === 'error')
              refused[frame.message] = (refused[frame.message] ?? 0) + 1;
            else return;
            answer();
          };
          ws.onerror = () => {
            if (!opened) upgradeRefused++;
            resolve();
          };
        }),
    ),
  );
  console.error('subscribed');
  await sleep(Number(seconds) * 1000);
  for (const ws of sockets) ws.close();
  console.log(JSON.stringify({ subscribed, refused, upgrade_refused: upgradeRefused }));
}

async function paced(bodiesFile, rate, seconds) {
  const bodies = fs.readFileSync(bodiesFile, 'utf8').split('\n').filter(Boolean);
  const end = Date.now() + Number(seconds) * 1000;
  const agent = new http.Agent({ keepAlive: true, maxSockets: 16 });
  const results = [];
  const calls = [];
  for (let i = 0, next = Date.now(); next < end; i++, next += 1000 / Number(rate)) {
    await sleep(Math.max(0, next - Date.now()));
    calls.push(
      send(base, agent, 'POST', '/rest/v1/appointments', bodies[i % bodies.length], headers).then(
        (res) => results.push({ kind: kindOf(res), ms: res.ms }),
        (e) => results.push({ kind: e.code ?? 'error', ms: 0 }),
      ),
    );
  }
  await Promise.all(calls);
  console.log(JSON.stringify(answers(results)));
  agent.destroy();
}

if (mode === 'quiet') await quiet(...rest);
else if (mode === 'burst') await burst(...rest);
else if (mode === 'loop') await loop(...rest);
else if (mode === 'stuck') await stuck(...rest);
else if (mode === 'crowd') await crowd(...rest);
else if (mode === 'strangers') await strangers(...rest);
else if (mode === 'door') await door(...rest);
else if (mode === 'writes') await writes(...rest);
else if (mode === 'filtered') await filtered(...rest);
else if (mode === 'paced') await paced(...rest);
else {
  console.error(`bench-noisy-neighbour: unknown mode ${mode}`);
  process.exit(2);
}
