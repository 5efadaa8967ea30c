import { backendClient } from '../backend/backendClient';
import { applyBrandColors, setFavicon } from './brandTheme';

interface BrandRow {
  primary_color: string | null;
  secondary_color: string | null;
  logo_url: string | null;
  favicon_url: string | null;
}

async function currentClinicId(userId: string): Promise<string | null> {
  const current = await backendClient
    .from<{ clinic_id: string }>('clinic_members')
    .select('clinic_id')
    .eq('user_id', userId)
    .eq('is_current', true)
    .maybeSingle();
  if (!current.error) return current.data?.clinic_id ?? null;
  const first = await backendClient
    .from<{ clinic_id: string }>('clinic_members')
    .select('clinic_id')
    .eq('user_id', userId)
    .limit(1);
  return first.error ? null : (first.data?.[0]?.clinic_id ?? null);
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
    const clinicId = await currentClinicId(userId);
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
