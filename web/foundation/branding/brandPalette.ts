/** Lightness in percent of each shade of a brand family. */
export const SHADE_LIGHTNESS = {
  50: 95,
  100: 88,
  200: 72,
  300: 58,
  400: 46,
  500: 38,
  600: 30,
  700: 24,
  800: 19,
  900: 24,
  950: 12,
} as const;

export type Shade = keyof typeof SHADE_LIGHTNESS;
export type BrandKind = 'primary' | 'secondary';

export const SHADES = Object.keys(SHADE_LIGHTNESS).map(Number) as Shade[];

/** The shade that is the brand colour itself. */
export const ANCHOR_SHADE: Record<BrandKind, Shade> = { primary: 900, secondary: 600 };

interface Rgb {
  r: number;
  g: number;
  b: number;
}

function parseHex(color: string): Rgb {
  const digits = color.replace('#', '');
  return {
    r: parseInt(digits.slice(0, 2), 16) / 255,
    g: parseInt(digits.slice(2, 4), 16) / 255,
    b: parseInt(digits.slice(4, 6), 16) / 255,
  };
}

function toHsl({ r, g, b }: Rgb): { h: number; s: number; l: number } {
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  const l = (max + min) / 2;
  if (max === min) return { h: 0, s: 0, l: l * 100 };
  const d = max - min;
  const s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
  let h: number;
  if (max === r) h = (g - b) / d + (g < b ? 6 : 0);
  else if (max === g) h = (b - r) / d + 2;
  else h = (r - g) / d + 4;
  return { h: (h / 6) * 360, s: s * 100, l: l * 100 };
}

function channelHex(value: number): string {
  return Math.floor(value * 255 + 0.5)
    .toString(16)
    .padStart(2, '0');
}

function fromHsl(h: number, sPercent: number, lPercent: number): string {
  const s = sPercent / 100;
  const l = lPercent / 100;
  const c = (1 - Math.abs(2 * l - 1)) * s;
  const x = c * (1 - Math.abs(((h / 60) % 2) - 1));
  const m = l - c / 2;
  let rgb: [number, number, number];
  if (h < 60) rgb = [c, x, 0];
  else if (h < 120) rgb = [x, c, 0];
  else if (h < 180) rgb = [0, c, x];
  else if (h < 240) rgb = [0, x, c];
  else if (h < 300) rgb = [x, 0, c];
  else rgb = [c, 0, x];
  return `#${rgb.map((v) => channelHex(v + m)).join('')}`;
}

/** The eleven shades of a brand colour, the colour itself (unchanged) at the anchor shade. */
export function buildPalette(color: string, anchor: Shade): Record<Shade, string> {
  const { h, s } = toHsl(parseHex(color));
  const palette = {} as Record<Shade, string>;
  for (const shade of SHADES) {
    palette[shade] = shade === anchor ? color : fromHsl(h, s, SHADE_LIGHTNESS[shade]);
  }
  return palette;
}

/** WCAG 2.0 relative luminance. */
export function relativeLuminance(color: string): number {
  const linear = (c: number) => (c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
  const { r, g, b } = parseHex(color);
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

export interface Contrast {
  contrast: string;
  triple: string;
}

export function contrastFor(color: string): Contrast {
  return relativeLuminance(color) > 0.45
    ? { contrast: '#14171a', triple: '20,23,26' }
    : { contrast: '#ffffff', triple: '255,255,255' };
}

/** Every style variable of one brand family. */
export function brandVariables(kind: BrandKind, color: string): Record<string, string> {
  const palette = buildPalette(color, ANCHOR_SHADE[kind]);
  const variables: Record<string, string> = {};
  for (const shade of SHADES) variables[`--color-${kind}-${shade}`] = palette[shade];
  const { contrast, triple } = contrastFor(color);
  variables[`--color-${kind}-contrast`] = contrast;
  variables[`--color-${kind}-contrast-muted`] = `rgba(${triple},0.68)`;
  variables[`--color-${kind}-overlay-weak`] = `rgba(${triple},0.07)`;
  variables[`--color-${kind}-overlay`] = `rgba(${triple},0.12)`;
  return variables;
}
