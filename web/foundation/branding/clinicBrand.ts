import type { Row } from '../backend/types';
import { applyBrandColors, setFavicon } from './brandTheme';

const text = (value: unknown) => (typeof value === 'string' && value ? value : null);

/**
 * Applies a clinic's colours and favicon from its settings row. Branding is a nicety: a
 * missing or odd value leaves the style sheet's default in place.
 */
export function applyClinicBrand(settings: Row): void {
  applyBrandColors(text(settings.primary_color), text(settings.secondary_color));
  setFavicon(text(settings.favicon_url));
}
