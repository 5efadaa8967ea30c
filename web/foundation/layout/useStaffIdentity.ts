import { useEffect, useState } from 'react';
import { backendClient } from '../backend/backendClient';
import { titledName } from './navigation';

/** Fired by the profile page after the user saved a new name or photo. */
export const STAFF_PROFILE_UPDATED_EVENT = 'staff-profile-updated';

export interface StaffIdentity {
  displayName: string | null;
  photoUrl: string | null;
}

/**
 * The signed-in user's name and photo from their staff row, read again whenever the
 * profile page reports a change. A failed or empty read changes nothing shown.
 */
export function useStaffIdentity(
  userId: string | null,
  role: string | null,
  clinicId: string | null,
): StaffIdentity {
  const [identity, setIdentity] = useState<StaffIdentity>({ displayName: null, photoUrl: null });

  useEffect(() => {
    if (!userId) return;
    let active = true;
    const read = async () => {
      const { data, error } = await backendClient
        .from<{ name: string | null; photo_url: string | null }>('staff')
        .select('name, photo_url')
        .eq('user_id', userId)
        .limit(1)
        .maybeSingle();
      if (error) console.error('Could not read your staff record:', error.message);
      if (!active || !data?.name) return;
      setIdentity({ displayName: titledName(data.name, role), photoUrl: data.photo_url || null });
    };
    void read();
    const onUpdated = () => void read();
    window.addEventListener(STAFF_PROFILE_UPDATED_EVENT, onUpdated);
    return () => {
      active = false;
      window.removeEventListener(STAFF_PROFILE_UPDATED_EVENT, onUpdated);
    };
  }, [userId, role, clinicId]);

  return identity;
}
