import { afterEach, describe, expect, it } from 'vitest';
import { applyBrandColors, resetBranding, setFavicon } from './brandTheme';

const root = () => document.documentElement.style;

afterEach(() => {
  document.documentElement.removeAttribute('style');
  document.head.innerHTML = '';
});

describe('brand theme', () => {
  it('leaves the primary family alone when only a secondary colour is given', () => {
    applyBrandColors('#1c284a', null);
    const before = root().getPropertyValue('--color-primary-500');
    applyBrandColors('', '#18dfb9');
    expect(root().getPropertyValue('--color-primary-500')).toBe(before);
    expect(root().getPropertyValue('--color-secondary-600')).toBe('#18dfb9');
  });

  it('keeps exactly one icon link and the touch icon', () => {
    document.head.innerHTML =
      '<link rel="icon" href="/a.png"><link rel="shortcut icon" href="/b.ico"><link rel="apple-touch-icon" href="/t.png">';
    setFavicon('https://cdn.test/fav.png');
    const icons = [...document.querySelectorAll('link')].filter((l) => l.relList.contains('icon'));
    expect(icons).toHaveLength(1);
    expect(icons[0].getAttribute('href')).toBe('https://cdn.test/fav.png');
    expect(icons[0].getAttribute('type')).toBe('image/png');
    expect(document.querySelector('link[rel="apple-touch-icon"]')).not.toBeNull();
  });

  it('puts the default brand back', () => {
    applyBrandColors('#ff0000', '#00ff00');
    document.title = 'Other';
    resetBranding();
    expect(root().getPropertyValue('--color-primary-900')).toBe('#1c284a');
    expect(root().getPropertyValue('--color-secondary-600')).toBe('#273d82');
    expect(root().getPropertyValue('--color-text-primary')).toBe('#171C1A');
    expect(document.title).toBe('Veltrano');
    expect(document.querySelector('link[rel="icon"]')?.getAttribute('href')).toBe(
      '/assets/images/veltrano-favicon-v2.png',
    );
  });
});
