import { describe, expect, it } from 'vitest';
import { brandVariables, buildPalette, contrastFor, relativeLuminance } from './brandPalette';

describe('brand palette', () => {
  it('builds the default primary palette digit for digit (colour as shade 900)', () => {
    expect(buildPalette('#03174f', 900)).toEqual({
      50: '#e6edfe',
      100: '#c4d3fd',
      200: '#7598fa',
      300: '#3165f7',
      400: '#0942e2',
      500: '#0736bb',
      600: '#062b93',
      700: '#042276',
      800: '#041b5d',
      900: '#03174f',
      950: '#02113b',
    });
  });

  it('builds the default secondary fallbacks from #18dfb9', () => {
    expect(buildPalette('#18dfb9', 900)).toMatchObject({
      50: '#e8fdf9',
      100: '#c8f9f0',
      400: '#17d4b0',
      500: '#13af91',
      600: '#0f8a73',
      700: '#0c6f5c',
      800: '#095749',
    });
  });

  it('keeps the secondary colour unchanged at shade 600, and 900 equals 700', () => {
    const palette = buildPalette('#273D82', 600);
    expect(palette[600]).toBe('#273D82');
    expect(palette[900]).toBe(palette[700]);
  });

  it('turns a grey into grey shades', () => {
    for (const shade of Object.values(buildPalette('#808080', 900))) {
      expect(shade.slice(1, 3)).toBe(shade.slice(3, 5));
      expect(shade.slice(3, 5)).toBe(shade.slice(5, 7));
    }
  });

  it.each([
    ['#1c284a', '#ffffff', '255,255,255'],
    ['#273d82', '#ffffff', '255,255,255'],
    ['#ffffff', '#14171a', '20,23,26'],
    ['#000000', '#ffffff', '255,255,255'],
    ['#ffd700', '#14171a', '20,23,26'],
  ])('contrast of %s is %s', (color, contrast, triple) => {
    expect(contrastFor(color)).toEqual({ contrast, triple });
  });

  it('counts only a luminance strictly above 0.45 as light', () => {
    const greys = Array.from(
      { length: 256 },
      (_, v) => `#${v.toString(16).padStart(2, '0').repeat(3)}`,
    );
    const firstLight = greys.find((g) => relativeLuminance(g) > 0.45)!;
    const lastDark = greys[greys.indexOf(firstLight) - 1];
    expect(contrastFor(firstLight).contrast).toBe('#14171a');
    expect(contrastFor(lastDark).contrast).toBe('#ffffff');
    expect(relativeLuminance(lastDark)).toBeLessThanOrEqual(0.45);
  });

  it('names every variable of a family', () => {
    const variables = brandVariables('secondary', '#273d82');
    expect(variables['--color-secondary-600']).toBe('#273d82');
    expect(variables['--color-secondary-contrast-muted']).toBe('rgba(255,255,255,0.68)');
    expect(variables['--color-secondary-overlay-weak']).toBe('rgba(255,255,255,0.07)');
    expect(variables['--color-secondary-overlay']).toBe('rgba(255,255,255,0.12)');
    expect(Object.keys(variables)).toHaveLength(15);
  });
});
