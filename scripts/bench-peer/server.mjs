// The server a typical team would build instead of ours, for scripts/bench-server to measure
// against: Node's http module in cluster mode (one worker per core), better-sqlite3 with
// prepared statements on the same SQLite file, the same token check (HS256 with the same
// secret) and the same membership query per request, answering the benchmark's reads and
// write with the same bytes ours answers.
// usage: node server.mjs DB_FILE PORT JWT_SECRET ANON_KEY [WORKERS]
import cluster from 'node:cluster';
import crypto from 'node:crypto';
import http from 'node:http';
import os from 'node:os';
import Database from 'better-sqlite3';

const [dbFile, port, secret, anonKey, workerCount] = process.argv.slice(2);
const workers = Number(workerCount || os.availableParallelism());

if (cluster.isPrimary) {
  for (let i = 0; i < workers; i++) cluster.fork();
  cluster.on('exit', (worker, code) => {
    if (code !== 0) console.error(`bench peer: worker ${worker.process.pid} exited with ${code}`);
  });
} else {
  serve();
}

function serve() {
  const db = new Database(dbFile, { fileMustExist: true });
  db.pragma('journal_mode = WAL');
  db.pragma('synchronous = NORMAL');
  db.pragma('foreign_keys = ON');
  db.pragma('busy_timeout = 5000');

  // The same query our server runs for the caller's memberships.
  const memberships = db.prepare(
    `SELECT m."clinic_id", m."role", m."is_current",
       COALESCE(c."parent_clinic_id", c."id") AS root, s."id" AS staff_id, p."can_read", p."can_edit",
       (SELECT group_concat(r."module" || ':' || r."can_read" || r."can_write" || r."can_edit" ||
          r."can_delete", ',') FROM "staff_permissions" AS r WHERE r."staff_id" = s."id") AS rights
     FROM "clinic_members" AS m
     JOIN "clinics" AS c ON c."id" = m."clinic_id"
     LEFT JOIN "staff" AS s ON s."user_id" = m."user_id" AND s."clinic_id" = m."clinic_id"
     LEFT JOIN "staff_permissions" AS p ON p."staff_id" = s."id" AND p."module" = 'staff'
     WHERE m."user_id" = ? AND (s."id" IS NULL OR s."is_active" = 1)
     ORDER BY m."created_at", m.rowid`,
  );
  const search = db.prepare(
    `SELECT * FROM "patients" WHERE "clinic_id" = ?
       AND ("name" LIKE ? ESCAPE '\\' OR "phone" LIKE ? ESCAPE '\\')
     ORDER BY "created_at" DESC LIMIT 50`,
  );
  const appointmentById = db.prepare(
    `SELECT * FROM "appointments" WHERE "id" = ? AND "clinic_id" IN (SELECT value FROM json_each(?))`,
  );
  const day = db.prepare(
    `SELECT a.*, p."id" AS "p_id", p."name" AS "p_name", p."phone" AS "p_phone"
     FROM "appointments" AS a
     LEFT JOIN "patients" AS p ON p."id" = a."patient_id"
       AND p."clinic_id" IN (SELECT value FROM json_each(?))
     WHERE a."clinic_id" = ? AND a."date" = ? ORDER BY a."time", a.rowid`,
  );
  const reachable = (table) =>
    db.prepare(
      `SELECT 1 FROM "${table}" WHERE "id" = ? AND "clinic_id" IN (SELECT value FROM json_each(?))`,
    );
  const patientReachable = reachable('patients');
  const doctorReachable = reachable('doctors');
  const insertAppointment = db.prepare(
    `INSERT INTO "appointments" ("clinic_id", "patient_id", "doctor_id", "date", "time",
       "duration_minutes", "status", "source") VALUES (?, ?, ?, ?, ?, ?, ?, ?)`,
  );

  const key = Buffer.from(secret);
  function verify(token) {
    const parts = token.split('.');
    if (parts.length !== 3) return null;
    const header = JSON.parse(Buffer.from(parts[0], 'base64url'));
    if (header.alg !== 'HS256') return null;
    const expected = crypto.createHmac('sha256', key).update(`${parts[0]}.${parts[1]}`).digest();
    const given = Buffer.from(parts[2], 'base64url');
    if (given.length !== expected.length || !crypto.timingSafeEqual(given, expected)) return null;
    const claims = JSON.parse(Buffer.from(parts[1], 'base64url'));
    if (typeof claims.sub !== 'string' || !(claims.exp > Date.now() / 1000)) return null;
    return claims;
  }

  function caller(req) {
    if (req.headers.apikey !== anonKey) return null;
    const auth = req.headers.authorization ?? '';
    if (!auth.startsWith('Bearer ')) return null;
    let claims;
    try {
      claims = verify(auth.slice(7));
    } catch {
      return null;
    }
    if (!claims) return null;
    const rows = memberships.all(claims.sub);
    if (rows.length === 0) return null;
    const current = rows.find((m) => m.is_current) ?? rows[0];
    return { current: current.clinic_id, clinics: JSON.stringify(rows.map((m) => m.clinic_id)) };
  }

  // `*` is the wildcard, `\*` and `\\` literal, `%` and `_` match themselves.
  function likePattern(text) {
    let out = '';
    for (let i = 0; i < text.length; i++) {
      let c = text[i];
      if (c === '*') {
        out += '%';
        continue;
      }
      if (c === '\\' && (text[i + 1] === '*' || text[i + 1] === '\\')) c = text[++i];
      if (c === '%' || c === '_' || c === '\\') out += '\\';
      out += c;
    }
    return out;
  }

  function send(res, status, body) {
    res.writeHead(status, { 'Content-Type': 'application/json; charset=utf-8' });
    res.end(body);
  }

  function read(req, res, who, url) {
    const q = url.searchParams;
    if (url.pathname === '/rest/v1/patients') {
      const m = /^\(name\.ilike\.(.*),phone\.ilike\.(.*)\)$/.exec(q.get('or') ?? '');
      if (!m) return send(res, 400, '{"message":"unsupported"}');
      return send(
        res,
        200,
        JSON.stringify(search.all(who.current, likePattern(m[1]), likePattern(m[2]))),
      );
    }
    if (url.pathname === '/rest/v1/appointments' && q.has('id')) {
      return send(res, 200, JSON.stringify(appointmentById.all(q.get('id').slice(3), who.clinics)));
    }
    if (url.pathname === '/rest/v1/appointments' && q.has('date')) {
      const rows = day.all(who.clinics, who.current, q.get('date').slice(3)).map((r) => {
        const { p_id, p_name, p_phone, ...a } = r;
        a.patients = p_id === null ? null : { name: p_name, phone: p_phone };
        return a;
      });
      return send(res, 200, JSON.stringify(rows));
    }
    return send(res, 404, '{"message":"not found"}');
  }

  function write(req, res, who) {
    let body = '';
    req.setEncoding('utf8');
    req.on('data', (chunk) => (body += chunk));
    req.on('end', () => {
      let a;
      try {
        a = JSON.parse(body);
      } catch {
        return send(res, 400, '{"message":"bad json"}');
      }
      if (!patientReachable.get(a.patient_id, who.clinics))
        return send(res, 409, '{"code":"23503"}');
      if (a.doctor_id && !doctorReachable.get(a.doctor_id, who.clinics))
        return send(res, 409, '{"code":"23503"}');
      insertAppointment.run(
        who.current,
        a.patient_id,
        a.doctor_id ?? null,
        a.date,
        a.time ?? null,
        a.duration_minutes ?? null,
        a.status ?? 'pending',
        a.source ?? null,
      );
      res.writeHead(201);
      res.end();
    });
  }

  http
    .createServer((req, res) => {
      const who = caller(req);
      if (!who) return send(res, 401, '{"message":"JWT invalid"}');
      const url = new URL(req.url, 'http://peer');
      if (req.method === 'GET') return read(req, res, who, url);
      if (req.method === 'POST' && url.pathname === '/rest/v1/appointments')
        return write(req, res, who);
      return send(res, 405, '{"message":"method"}');
    })
    .listen(Number(port), '127.0.0.1');
}
