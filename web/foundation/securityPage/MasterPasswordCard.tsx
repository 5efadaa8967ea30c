import { useState } from 'react';
import { hasMasterPassword, type ClinicSettingsRow } from '../security/masterPassword';
import { SetMasterPasswordDialog } from './SetMasterPasswordDialog';
import { Chip, PRIMARY, SecurityCard } from './securityStyles';

export interface MasterPasswordCardProps {
  row: ClinicSettingsRow | null;
  onSaved(): void;
}

export function MasterPasswordCard({ row, onSaved }: MasterPasswordCardProps) {
  const [open, setOpen] = useState(false);
  const set = hasMasterPassword(row);
  const hasRecoveryPhone = typeof row?.recovery_phone === 'string' && row.recovery_phone !== '';
  return (
    <SecurityCard
      title="Master password"
      chip={set ? <Chip tone="green">Custom</Chip> : <Chip tone="amber">Not set</Chip>}
    >
      <p className="text-sm font-medium text-ink">
        {set ? 'Custom password set' : 'No master password is set up yet.'}
      </p>
      {!set && (
        <p className="mt-2 rounded-lg border border-amber-200 bg-amber-50 px-3 py-2 text-sm text-amber-800">
          Pick one before your staff start using the app, and share it only with the people you
          would trust to delete a patient's whole record.
        </p>
      )}
      <p className="mt-3 text-xs text-ink-muted">
        Asked for before deleting a patient, a paid bill, or a payment already recorded.
      </p>
      <p className="mt-1 text-xs text-ink-muted">
        Add a recovery phone above first. Changing the master password is confirmed by a WhatsApp
        code sent to it.
      </p>
      <button
        type="button"
        disabled={!hasRecoveryPhone}
        onClick={() => setOpen(true)}
        className={`mt-4 ${PRIMARY}`}
      >
        Set password
      </button>
      <SetMasterPasswordDialog
        open={open}
        row={row}
        onClose={() => setOpen(false)}
        onSaved={onSaved}
      />
    </SecurityCard>
  );
}
