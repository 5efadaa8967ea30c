// The client at an HTTPS address, as README puts it on the internet: nginx, configured from
// deploy/nginx/veltrano.conf, terminates TLS with a fresh self-signed certificate in front of a
// real veltrano-server that trusts it as its proxy. The test browser trusts that certificate's
// key and no other.
import { execFile, spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import { chmod, mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { freePort, startServer } from './server.mjs';

const run = promisify(execFile);
const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const NGINX_CONFIG = path.join(repo, 'deploy/nginx/veltrano.conf');

/** A self-signed certificate for 127.0.0.1 and localhost, and its key's SHA-256 pin. */
async function makeCertificate(folder) {
  const cert = path.join(folder, 'cert.pem');
  const key = path.join(folder, 'key.pem');
  await run('openssl', [
    'req',
    '-x509',
    '-newkey',
    'ec',
    '-pkeyopt',
    'ec_paramgen_curve:prime256v1',
    '-nodes',
    '-days',
    '2',
    '-subj',
    '/CN=127.0.0.1',
    '-addext',
    'subjectAltName=IP:127.0.0.1,DNS:localhost',
    '-keyout',
    key,
    '-out',
    cert,
  ]);
  const { stdout: publicKey } = await run('openssl', ['x509', '-in', cert, '-pubkey', '-noout']);
  const der = await pipeThrough('openssl', ['pkey', '-pubin', '-outform', 'der'], publicKey);
  return { cert, key, pin: createHash('sha256').update(der).digest('base64') };
}

function pipeThrough(command, args, input) {
  return new Promise((resolve, reject) => {
    const child = spawn(command, args, { stdio: ['pipe', 'pipe', 'inherit'] });
    const chunks = [];
    child.stdout.on('data', (c) => chunks.push(c));
    child.once('error', reject);
    child.once('exit', (code) =>
      code === 0 ? resolve(Buffer.concat(chunks)) : reject(new Error(`${command} exited ${code}`)),
    );
    child.stdin.end(input);
  });
}

/** The committed site file, with this run's names, ports and files in place of the example's. */
export function siteConfig(text, { httpsPort, httpPort, backendPort, cert, key, challenges }) {
  const swaps = [
    ['listen 443 ssl http2;', `listen 127.0.0.1:${httpsPort} ssl http2;`],
    ['listen [::]:443 ssl http2;', ''],
    ['listen 80;', `listen 127.0.0.1:${httpPort};`],
    ['listen [::]:80;', ''],
    ['server 127.0.0.1:8080;', `server 127.0.0.1:${backendPort};`],
    ['return 301 https://$host$request_uri;', `return 301 https://$host:${httpsPort}$request_uri;`],
    ['/etc/letsencrypt/live/clinic.example.com/fullchain.pem', cert],
    ['/etc/letsencrypt/live/clinic.example.com/privkey.pem', key],
    ['root /var/www/html;', `root ${challenges};`],
    ['server_name clinic.example.com;', 'server_name 127.0.0.1 localhost;'],
  ];
  let out = text;
  for (const [from, to] of swaps) {
    // The file and this test change together: a line it no longer has is a failure, not a skip.
    if (!out.includes(from)) throw new Error(`${NGINX_CONFIG} no longer holds "${from}"`);
    out = out.replaceAll(from, to);
  }
  return out;
}

async function waitForNginx(url, child, log) {
  const deadline = Date.now() + 15000;
  while (Date.now() < deadline) {
    if (child.exitCode !== null)
      throw new Error(`nginx exited with ${child.exitCode}:\n${await log()}`);
    try {
      await fetch(url, { redirect: 'manual' });
      return;
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`nginx did not answer within 15 s:\n${await log()}`);
}

/**
 * A server whose site is `https://127.0.0.1:<port>`, behind nginx.
 * @returns {Promise<{url: string, httpUrl: string, backendUrl: string, dataDir: string,
 *   chromiumArgs: string[], stop: () => Promise<void>, log: () => string}>}
 */
export async function startHttpsServer() {
  const folder = await mkdtemp(path.join(tmpdir(), 'veltrano-https-'));
  // nginx's workers may run as another user: they reach its temporary folders.
  await chmod(folder, 0o755);
  const challenges = path.join(folder, 'challenges');
  await mkdir(challenges);
  const { cert, key, pin } = await makeCertificate(folder);
  const httpsPort = await freePort();
  const httpPort = await freePort();
  const url = `https://127.0.0.1:${httpsPort}`;
  const server = await startServer({
    env: { VELTRANO_SITE_URL: url, VELTRANO_TRUSTED_PROXY: '127.0.0.1' },
  });
  const backendPort = Number(new URL(server.url).port);
  const site = siteConfig(await readFile(NGINX_CONFIG, 'utf8'), {
    httpsPort,
    httpPort,
    backendPort,
    cert,
    key,
    challenges,
  });
  await writeFile(path.join(folder, 'site.conf'), site);
  const errorLog = path.join(folder, 'error.log');
  const temp = (name) => `${name}_temp_path ${path.join(folder, name)};`;
  await writeFile(
    path.join(folder, 'nginx.conf'),
    [
      process.getuid?.() === 0 ? 'user root;' : '',
      'worker_processes 1;',
      'daemon off;',
      `pid ${path.join(folder, 'nginx.pid')};`,
      `error_log ${errorLog} warn;`,
      'events { worker_connections 512; }',
      'http {',
      '  access_log off;',
      `  ${temp('client_body')} ${temp('proxy')} ${temp('fastcgi')} ${temp('uwsgi')} ${temp('scgi')}`,
      `  include ${path.join(folder, 'site.conf')};`,
      '}',
    ].join('\n'),
  );
  const nginx = spawn(
    'nginx',
    ['-p', folder, '-c', path.join(folder, 'nginx.conf'), '-e', errorLog],
    {
      stdio: 'ignore',
    },
  );
  const nginxLog = () => readFile(errorLog, 'utf8').catch(() => '');
  const stop = async () => {
    if (nginx.exitCode === null) {
      const exited = new Promise((r) => nginx.once('exit', r));
      nginx.kill('SIGTERM');
      await exited;
    }
    await server.stop();
    await rm(folder, { recursive: true, force: true });
  };
  try {
    // Node's own calls (the tests' set-up through the API) accept this certificate too; the
    // browser is the one whose trust the tests are about.
    process.env.NODE_TLS_REJECT_UNAUTHORIZED = '0';
    await waitForNginx(url, nginx, nginxLog);
  } catch (e) {
    await stop();
    throw e;
  }
  return {
    url,
    httpUrl: `http://127.0.0.1:${httpPort}`,
    backendUrl: server.url,
    dataDir: server.dataDir,
    chromiumArgs: [`--ignore-certificate-errors-spki-list=${pin}`],
    stop,
    log: server.log,
  };
}
