import { backendClient } from '../backend/backendClient';
import { currentMembership } from '../clinic/readClinicScope';
import { applyBrandColors, setFavicon } from './brandTheme';

interface BrandRow {
  primary_color: string | null;
  secondary_color: string | null;
  logo_url: string | null;
  favicon_url: string | null;
}

/**
 * Applies the signed-in user's clinic colours and favicon before the first drawing.
 * Branding is a nicety here: any failure leaves the style sheet's defaults in place.
 */
export async function preloadClinicBranding(): Promise<void> {
  try {
    const { data } = await backendClient.auth.getSession();
    const userId = data?.session?.user.id;
    if (!userId) return;
    const clinicId = await currentMembership(userId);
    if (!clinicId) return;
    const settings = await backendClient
      .from<BrandRow>('clinic_settings')
      .select('primary_color, secondary_color, logo_url, favicon_url')
      .eq('clinic_id', clinicId)
      .maybeSingle();
    if (settings.error || !settings.data) return;
    applyBrandColors(settings.data.primary_color, settings.data.secondary_color);
    setFavicon(settings.data.favicon_url);
  } catch {
    // Start-up must go on with the default brand whatever happened here.
  }
}
