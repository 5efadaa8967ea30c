import { useEffect, useMemo, useState } from 'react';
import { useSession } from '../auth/session';
import type { StaffFacts } from '../auth/sessionRead';
import { backendClient } from '../backend/backendClient';
import { titledName } from './navigation';

/** Fired by the profile page after the user saved a new name or photo. */
export const STAFF_PROFILE_UPDATED_EVENT = 'staff-profile-updated';

export interface StaffIdentity {
  displayName: string | null;
  photoUrl: string | null;
}

type Shown = Pick<StaffFacts, 'name' | 'photoUrl'>;

/**
 * The signed-in user's name and photo: from the staff row the session read, and read again
 * whenever the profile page reports a change. A failed or empty read changes nothing shown.
 */
export function useStaffIdentity(userId: string | null, role: string | null): StaffIdentity {
  const fromSession = useSession().facts?.staff ?? null;
  const [reread, setReread] = useState<Shown | null>(null);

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
      setReread({ name: data.name, photoUrl: data.photo_url || null });
    };
    window.addEventListener(STAFF_PROFILE_UPDATED_EVENT, read);
    return () => {
      active = false;
      window.removeEventListener(STAFF_PROFILE_UPDATED_EVENT, read);
    };
  }, [userId]);

  const shown = reread ?? fromSession;
  const name = shown?.name || null;
  const photoUrl = shown?.photoUrl ?? null;
  return useMemo(
    () => ({ displayName: name ? titledName(name, role) : null, photoUrl: name ? photoUrl : null }),
    [name, photoUrl, role],
  );
}
