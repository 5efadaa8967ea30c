// The crowds of scripts/bench-server's noisy-write-crowds run: several loops at once, each
// printing its figures when the time is up.
//   loops BASE APIKEY SPEC_FILE SECONDS
//     SPEC_FILE holds one loop a line, as JSON: {"label", "token", "method", "path", "body"
//     (absent for none), "connections"}. Each of a loop's connections sends its request one
//     after the other for SECONDS. Prints one JSON object: per label, each answer kind's count
//     (status, or the error's code), p50, p99 and the longest answer (ms).
import fs from 'node:fs';
import http from 'node:http';

import { kindOf, percentile, request } from './bench-client.mjs';

const [mode, base, apikey, specFile, seconds] = process.argv.slice(2);

async function runLoop(spec, end) {
  const agent = new http.Agent({ keepAlive: true, maxSockets: spec.connections });
  const headers = {
    apikey,
    authorization: `Bearer ${spec.token}`,
    'content-type': 'application/json',
  };
  const ms = [];
  const kinds = {};
  await Promise.all(
    Array.from({ length: spec.connections }, async () => {
      while (Date.now() < end) {
        let kind;
        const started = Date.now();
        try {
          const res = await request(base, agent, spec.method, spec.path, spec.body, headers);
          kind = kindOf(res);
          ms.push(res.ms);
        } catch (e) {
          kind = e.code ?? 'error';
          ms.push(Date.now() - started);
        }
        kinds[kind] = (kinds[kind] ?? 0) + 1;
      }
    }),
  );
  agent.destroy();
  ms.sort((a, b) => a - b);
  return {
    kinds,
    p50: +percentile(ms, 50).toFixed(1),
    p99: +percentile(ms, 99).toFixed(1),
    longest: +(ms.at(-1) ?? 0).toFixed(1),
  };
}

if (mode !== 'loops') {
  console.error(`bench-write-crowds: unknown mode ${mode}`);
  process.exit(2);
}
const specs = fs
  .readFileSync(specFile, 'utf8')
  .split('\n')
  .filter(Boolean)
  .map((line) => JSON.parse(line));
const end = Date.now() + Number(seconds) * 1000;
const figures = await Promise.all(specs.map((s) => runLoop(s, end)));
console.log(JSON.stringify(Object.fromEntries(specs.map((s, i) => [s.label, figures[i]]))));
