import { brandVariables } from './brandPalette';

export const DEFAULT_BRAND = {
  primary: '#1c284a',
  secondary: '#273d82',
  textPrimary: '#171C1A',
  textSecondary: '#656D6A',
  favicon: '/assets/images/veltrano-favicon-v2.png',
  title: 'Veltrano',
} as const;

/** Writes the palettes of the given colours; a family whose colour is empty stays as it is. */
export function applyBrandColors(primary?: string | null, secondary?: string | null): void {
  const style = document.documentElement.style;
  const families = [
    ['primary', primary],
    ['secondary', secondary],
  ] as const;
  for (const [kind, color] of families) {
    if (!color) continue;
    for (const [name, value] of Object.entries(brandVariables(kind, color))) {
      style.setProperty(name, value);
    }
  }
}

/** Replaces every icon link with one PNG icon; the touch icon stays. */
export function setFavicon(address?: string | null): void {
  for (const link of document.querySelectorAll<HTMLLinkElement>('link[rel]')) {
    if (link.relList.contains('icon')) link.remove();
  }
  const link = document.createElement('link');
  link.rel = 'icon';
  link.type = 'image/png';
  link.href = address || DEFAULT_BRAND.favicon;
  document.head.appendChild(link);
}

export function setProductTitle(): void {
  document.title = DEFAULT_BRAND.title;
}

export function resetBranding(): void {
  applyBrandColors(DEFAULT_BRAND.primary, DEFAULT_BRAND.secondary);
  const style = document.documentElement.style;
  style.setProperty('--color-text-primary', DEFAULT_BRAND.textPrimary);
  style.setProperty('--color-text-secondary', DEFAULT_BRAND.textSecondary);
  setFavicon(null);
  setProductTitle();
}
