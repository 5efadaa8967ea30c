#!/usr/bin/env node
// Draws the case paper's pictures: 28 permanent teeth (300x500, side view; upper teeth crown
// down, lower crown up) and the soft-tissue regions and jaw-joint sides (300x300), as
// transparent PNGs under web/public/assets. Every shape is a signed distance field, painted
// layer over layer with anti-aliased edges, so the output is the same on every run.
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { deflateSync } from 'node:zlib';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const teethDir = path.join(root, 'web/public/assets/teeth');
const regionsDir = path.join(root, 'web/public/assets/regions');

// ---- PNG writing -------------------------------------------------------------------------

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'ascii');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

function encodePng(width, height, rgba) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8; // bit depth
  header[9] = 6; // RGBA
  const raw = Buffer.alloc((width * 4 + 1) * height);
  for (let y = 0; y < height; y += 1) {
    raw[y * (width * 4 + 1)] = 0;
    rgba.copy(raw, y * (width * 4 + 1) + 1, y * width * 4, (y + 1) * width * 4);
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(raw, { level: 9 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

// ---- Shapes (signed distances: negative inside) ------------------------------------------

const ellipse = (cx, cy, rx, ry) => (x, y) => {
  const k = Math.hypot((x - cx) / rx, (y - cy) / ry);
  return (k - 1) * Math.min(rx, ry);
};
const circle = (cx, cy, r) => (x, y) => Math.hypot(x - cx, y - cy) - r;
const roundedBox = (cx, cy, hw, hh, r) => (x, y) => {
  const qx = Math.abs(x - cx) - hw + r;
  const qy = Math.abs(y - cy) - hh + r;
  return Math.hypot(Math.max(qx, 0), Math.max(qy, 0)) + Math.min(Math.max(qx, qy), 0) - r;
};
/** A segment from a to b whose thickness runs from ra to rb. */
const taper = (ax, ay, bx, by, ra, rb) => (x, y) => {
  const dx = bx - ax;
  const dy = by - ay;
  const t = Math.max(0, Math.min(1, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)));
  return Math.hypot(x - (ax + dx * t), y - (ay + dy * t)) - (ra + (rb - ra) * t);
};
/** A path of points with one thickness, for curved roots and outlines. */
const stroke = (points, r) => (x, y) => {
  let best = Infinity;
  for (let i = 0; i < points.length - 1; i += 1) {
    const [ax, ay] = points[i];
    const [bx, by] = points[i + 1];
    best = Math.min(best, taper(ax, ay, bx, by, r, r)(x, y) + r);
  }
  return best - r;
};
const union =
  (...shapes) =>
  (x, y) =>
    Math.min(...shapes.map((s) => s(x, y)));
const smoothUnion =
  (k, ...shapes) =>
  (x, y) => {
    let d = shapes[0](x, y);
    for (const s of shapes.slice(1)) {
      const e = s(x, y);
      const h = Math.max(0, Math.min(1, 0.5 + (0.5 * (e - d)) / k));
      d = e * (1 - h) + d * h - k * h * (1 - h);
    }
    return d;
  };
const intersect = (a, b) => (x, y) => Math.max(a(x, y), b(x, y));
const subtract = (a, b) => (x, y) => Math.max(a(x, y), -b(x, y));
const halfBelow = (yLine) => (x, y) => yLine - y;

// ---- Painting ----------------------------------------------------------------------------

function hex(color) {
  const n = parseInt(color.slice(1), 16);
  return [(n >> 16) & 255, (n >> 8) & 255, n & 255];
}

/**
 * Paints layers in order. A layer is { shape, color } or { shape, top, bottom } for a
 * vertical gradient; `outline` adds a darker edge of that width inside the shape.
 */
function paint(width, height, layers) {
  const rgba = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      let r = 0;
      let g = 0;
      let b = 0;
      let a = 0;
      for (const layer of layers) {
        const d = layer.shape(x + 0.5, y + 0.5);
        const cover = Math.max(0, Math.min(1, 0.5 - d));
        if (cover <= 0) continue;
        let color;
        if (layer.top) {
          const t = y / height;
          const [r1, g1, b1] = hex(layer.top);
          const [r2, g2, b2] = hex(layer.bottom);
          color = [r1 + (r2 - r1) * t, g1 + (g2 - g1) * t, b1 + (b2 - b1) * t];
        } else {
          color = hex(layer.color);
        }
        if (layer.outline) {
          const edge = Math.max(0, Math.min(1, d + layer.outline + 0.5));
          const [er, eg, eb] = hex(layer.edge);
          color = color.map((c, i) => c + ([er, eg, eb][i] - c) * edge);
        }
        const alpha = cover * (layer.alpha ?? 1);
        const outA = alpha + a * (1 - alpha);
        r = (color[0] * alpha + r * a * (1 - alpha)) / outA;
        g = (color[1] * alpha + g * a * (1 - alpha)) / outA;
        b = (color[2] * alpha + b * a * (1 - alpha)) / outA;
        a = outA;
      }
      const i = (y * width + x) * 4;
      rgba[i] = Math.round(r);
      rgba[i + 1] = Math.round(g);
      rgba[i + 2] = Math.round(b);
      rgba[i + 3] = Math.round(a * 255);
    }
  }
  return rgba;
}

/** Flips a shape drawn for one orientation into the other. */
const flipY = (shape, height) => (x, y) => shape(x, height - y);
const flipX = (shape, width) => (x, y) => shape(width - x, y);

// ---- Teeth -------------------------------------------------------------------------------

const ENAMEL = { top: '#fffdf7', bottom: '#efe6d2' };
const ROOT = { top: '#eadcbf', bottom: '#d9c7a2' };
const EDGE = '#a8956f';

/** Crown and roots of a lower tooth (crown up), for its place from the midline. */
function toothShapes(place) {
  if (place <= 2) {
    const hw = place === 1 ? 44 : 38;
    const crown = intersect(
      smoothUnion(10, roundedBox(150, 130, hw, 95, 26), ellipse(150, 215, hw + 6, 30)),
      halfBelow(40),
    );
    const root = taper(150, 220, 156, 440 - place * 10, hw - 4, 10);
    return { crown, roots: root };
  }
  if (place === 3) {
    const crown = smoothUnion(12, taper(150, 60, 150, 190, 16, 50), ellipse(150, 200, 52, 38));
    const root = taper(150, 225, 160, 470, 44, 10);
    return { crown, roots: root };
  }
  if (place <= 5) {
    const crown = smoothUnion(
      14,
      ellipse(150, 150, 62, 80),
      circle(122, 92, 26),
      circle(180, 96, 24),
    );
    const roots =
      place === 4
        ? union(taper(132, 220, 124, 450, 26, 9), taper(170, 220, 178, 440, 24, 9))
        : taper(150, 220, 156, 455, 46, 10);
    return { crown, roots };
  }
  const wide = place === 6 ? 92 : 84;
  const crown = smoothUnion(
    16,
    roundedBox(150, 160, wide, 62, 34),
    circle(150 - wide + 30, 100, 30),
    circle(150, 94, 30),
    circle(150 + wide - 30, 100, 30),
  );
  const roots = union(
    stroke(
      [
        [150 - wide + 36, 210],
        [150 - wide + 24, 330],
        [150 - wide + 34, 445],
      ],
      22,
    ),
    stroke(
      [
        [150 + wide - 36, 210],
        [150 + wide - 26, 330],
        [150 + wide - 42, 435],
      ],
      22,
    ),
    roundedBox(150, 240, wide - 14, 45, 24),
  );
  return { crown, roots };
}

function drawTooth(quadrantDigit, place) {
  const { crown, roots } = toothShapes(place);
  const upper = quadrantDigit === 1 || quadrantDigit === 2;
  const leftSide = quadrantDigit === 2 || quadrantDigit === 3;
  const orient = (shape) => {
    const vertical = upper ? flipY(shape, 500) : shape;
    return leftSide ? flipX(vertical, 300) : vertical;
  };
  const shine = orient(ellipse(120, 120, 14, 40));
  return encodePng(
    300,
    500,
    paint(300, 500, [
      { shape: orient(roots), ...flipGradient(ROOT, upper), outline: 4, edge: EDGE },
      { shape: orient(crown), ...flipGradient(ENAMEL, upper), outline: 4, edge: EDGE },
      { shape: intersect(shine, orient(crown)), color: '#ffffff', alpha: 0.6 },
    ]),
  );
}

function flipGradient(gradient, upper) {
  return upper ? { top: gradient.bottom, bottom: gradient.top } : gradient;
}

// ---- Regions and sides -------------------------------------------------------------------

const SKIN = '#f3c9a8';
const MUCOSA = '#e98a8f';
const MUCOSA_DARK = '#c9646b';
const GUM = '#e7747d';
const TOOTH = '#fbf7ec';
const BONE = '#efe3c8';
const BONE_EDGE = '#b7a27a';

function mouthBase() {
  return [{ shape: circle(150, 150, 140), color: '#fde8ea' }];
}

const REGIONS = {
  buccal_mucosa: () => [
    ...mouthBase(),
    { shape: ellipse(150, 150, 110, 80), color: MUCOSA, outline: 5, edge: MUCOSA_DARK },
    { shape: ellipse(175, 150, 40, 26), color: '#f4b3b6' },
    {
      shape: stroke(
        [
          [80, 120],
          [110, 150],
          [80, 180],
        ],
        5,
      ),
      color: MUCOSA_DARK,
    },
  ],
  floor_of_mouth: () => [
    ...mouthBase(),
    {
      shape: intersect(ellipse(150, 120, 120, 130), halfBelow(120)),
      color: GUM,
      outline: 5,
      edge: MUCOSA_DARK,
    },
    { shape: ellipse(150, 175, 80, 45), color: MUCOSA, outline: 4, edge: MUCOSA_DARK },
    {
      shape: stroke(
        [
          [150, 140],
          [150, 205],
        ],
        4,
      ),
      color: MUCOSA_DARK,
    },
    { shape: circle(135, 200, 7), color: '#b74d57' },
    { shape: circle(165, 200, 7), color: '#b74d57' },
  ],
  frenum: () => [
    ...mouthBase(),
    { shape: ellipse(150, 95, 120, 60), color: '#e0737c', outline: 5, edge: MUCOSA_DARK },
    { shape: intersect(ellipse(150, 200, 120, 60), halfBelow(165)), color: GUM },
    { shape: taper(150, 60, 150, 150, 6, 14), color: '#f7b6bb', outline: 3, edge: MUCOSA_DARK },
    ...[96, 123, 150, 177, 204].map((x) => ({
      shape: roundedBox(x, 190, 12, 22, 6),
      color: TOOTH,
      outline: 2,
      edge: BONE_EDGE,
    })),
  ],
  gingiva: () => [
    ...mouthBase(),
    { shape: roundedBox(150, 130, 120, 55, 40), color: GUM, outline: 5, edge: MUCOSA_DARK },
    ...[70, 110, 150, 190, 230].map((x) => ({
      shape: roundedBox(x, 190, 17, 45, 12),
      color: TOOTH,
      outline: 3,
      edge: BONE_EDGE,
    })),
    ...[70, 110, 150, 190, 230].map((x) => ({ shape: ellipse(x, 145, 20, 12), color: GUM })),
  ],
  labial_mucosa: () => [
    ...mouthBase(),
    { shape: ellipse(150, 150, 125, 70), color: '#d9606b', outline: 5, edge: '#a8424d' },
    { shape: ellipse(150, 145, 95, 42), color: MUCOSA },
    { shape: ellipse(120, 135, 28, 12), color: '#f4b3b6' },
  ],
  palate: () => [
    ...mouthBase(),
    { shape: ellipse(150, 160, 105, 120), color: GUM, outline: 5, edge: MUCOSA_DARK },
    { shape: ellipse(150, 165, 70, 95), color: '#f0a1a7' },
    {
      shape: stroke(
        [
          [150, 80],
          [150, 240],
        ],
        3,
      ),
      color: MUCOSA_DARK,
    },
    ...[100, 115, 130].map((y, i) => ({
      shape: stroke(
        [
          [115 - i * 4, y],
          [150, y + 8],
          [185 + i * 4, y],
        ],
        3,
      ),
      color: MUCOSA_DARK,
    })),
  ],
  salivary_glands: () => [
    ...mouthBase(),
    {
      shape: subtract(ellipse(150, 165, 115, 95), ellipse(150, 190, 70, 60)),
      color: SKIN,
      outline: 4,
      edge: '#c8946c',
    },
    {
      shape: smoothUnion(14, circle(75, 115, 28), circle(62, 150, 22), circle(92, 140, 20)),
      color: '#f2d37a',
      outline: 3,
      edge: '#c69d2b',
    },
    {
      shape: smoothUnion(14, circle(225, 115, 28), circle(238, 150, 22), circle(208, 140, 20)),
      color: '#f2d37a',
      outline: 3,
      edge: '#c69d2b',
    },
    {
      shape: smoothUnion(10, circle(130, 235, 16), circle(170, 235, 16)),
      color: '#f2d37a',
      outline: 3,
      edge: '#c69d2b',
    },
  ],
  tongue: () => [
    ...mouthBase(),
    {
      shape: smoothUnion(30, ellipse(150, 175, 85, 105), roundedBox(150, 80, 90, 30, 25)),
      color: MUCOSA,
      outline: 5,
      edge: MUCOSA_DARK,
    },
    {
      shape: stroke(
        [
          [150, 90],
          [150, 230],
        ],
        4,
      ),
      color: MUCOSA_DARK,
    },
    { shape: ellipse(120, 150, 18, 40), color: '#f4b3b6', alpha: 0.7 },
  ],
};

/** A jaw joint: the condyle in its socket, on the given side or both. */
function jawJoint(cx, mirror) {
  const m = (x) => (mirror ? 300 - x : x);
  return [
    {
      shape: subtract(ellipse(m(cx), 95, 60, 45), ellipse(m(cx), 120, 40, 32)),
      color: BONE,
      outline: 3,
      edge: BONE_EDGE,
    },
    { shape: ellipse(m(cx), 125, 30, 24), color: '#f7efdb', outline: 3, edge: BONE_EDGE },
    {
      shape: stroke(
        [
          [m(cx), 140],
          [m(cx + 8), 210],
          [m(cx + 40), 255],
        ],
        18,
      ),
      color: '#f7efdb',
      outline: 3,
      edge: BONE_EDGE,
    },
    { shape: ellipse(m(cx), 125, 10, 8), color: '#ef4444', alpha: 0.35 },
  ];
}

const SIDES = {
  left: () => [{ shape: circle(150, 150, 140), color: '#eef2f7' }, ...jawJoint(140, true)],
  right: () => [{ shape: circle(150, 150, 140), color: '#eef2f7' }, ...jawJoint(140, false)],
  both: () => [
    { shape: circle(150, 150, 140), color: '#eef2f7' },
    ...jawJoint(85, false),
    ...jawJoint(85, true),
  ],
};

// ---- Output ------------------------------------------------------------------------------

mkdirSync(teethDir, { recursive: true });
mkdirSync(regionsDir, { recursive: true });
for (const quadrant of [1, 2, 3, 4]) {
  for (let place = 1; place <= 7; place += 1) {
    writeFileSync(path.join(teethDir, `${quadrant}${place}.png`), drawTooth(quadrant, place));
  }
}
for (const [key, layers] of Object.entries({ ...REGIONS, ...SIDES })) {
  writeFileSync(
    path.join(regionsDir, `${key}.png`),
    encodePng(300, 300, paint(300, 300, layers())),
  );
}
console.log(
  'Drew 28 teeth and',
  Object.keys(REGIONS).length + Object.keys(SIDES).length,
  'regions.',
);
