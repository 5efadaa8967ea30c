import { Pencil, Plus, Trash2 } from 'lucide-react';
import { useRef, useState } from 'react';
import { useRead } from '../foundation/backend/useRead';
import { useCurrentClinic } from '../foundation/clinic/useCurrentClinic';
import { usePermissions } from '../foundation/permissions/usePermissions';
import { useConfirm } from '../foundation/ui/ConfirmProvider';
import { PageHeader } from '../foundation/ui/PageHeader';
import { ReadView } from '../foundation/ui/ReadView';
import { useToast } from '../foundation/ui/ToastProvider';
import { DoctorAvatar } from './DoctorAvatar';
import { DoctorDialog } from './DoctorDialog';
import { doctorCode, experienceText, type DoctorRow } from './doctorForm';
import { deleteDoctor, loadDoctorList } from './doctorsData';

interface DialogState {
  key: number;
  editing: DoctorRow | null;
}

/** The clinic's doctors: anyone whose name and signature may sign a prescription. */
export function DoctorsPage() {
  const { clinicId } = useCurrentClinic();
  const { can } = usePermissions();
  const confirm = useConfirm();
  const { showToast } = useToast();
  const doctors = useRead(() => (clinicId ? loadDoctorList(clinicId) : null), [clinicId]);
  const load = doctors.retry;
  const [dialog, setDialog] = useState<DialogState | null>(null);
  const dialogCount = useRef(0);

  const openDialog = (editing: DoctorRow | null) => {
    dialogCount.current += 1;
    setDialog({ key: dialogCount.current, editing });
  };

  const remove = async (doctor: DoctorRow) => {
    if (!(await confirm(`Delete doctor "${doctor.name}"?`, { confirmLabel: 'Delete' }))) return;
    const { error } = await deleteDoctor(doctor.id);
    if (error) showToast(`Could not delete doctor: ${error}`, 'error');
    load();
  };

  return (
    <div>
      <PageHeader
        title="Doctors"
        subtitle={doctors.status === 'data' ? `${doctors.data.length} doctors on staff` : undefined}
        onRefresh={load}
        refreshing={doctors.status === 'loading'}
        right={
          can('doctors', 'write') && (
            <button
              type="button"
              onClick={() => openDialog(null)}
              className="flex items-center gap-2 rounded-lg bg-brand-900 px-3 py-2 text-sm font-semibold text-white hover:bg-brand-800"
            >
              <Plus aria-hidden="true" className="h-4 w-4" />
              New Doctor
            </button>
          )
        }
      />
      <ReadView read={doctors} what="the doctors">
        {(doctors) =>
          doctors.length === 0 ? (
            <div className="rounded-2xl border border-dashed border-gray-300 bg-white p-8 text-center">
              <p className="font-semibold text-ink">No doctors added yet</p>
              <p className="mt-1 text-sm text-ink-muted">
                Add anyone whose name and signature can appear on a prescription — including a
                visiting or consulting doctor with no login of their own.
              </p>
            </div>
          ) : (
            <div className="overflow-x-auto rounded-2xl border border-gray-200 bg-white">
              <table className="w-full text-left text-sm">
                <thead className="border-b border-gray-100 text-xs text-ink-muted uppercase">
                  <tr>
                    {[
                      'Doctor ID',
                      'Doctor',
                      'Qualification / Experience',
                      'Contact',
                      'Signature',
                      'Actions',
                    ].map((h) => (
                      <th key={h} className="px-4 py-3 font-semibold">
                        {h}
                      </th>
                    ))}
                  </tr>
                </thead>
                <tbody>
                  {doctors.map((doctor, index) => (
                    <tr key={doctor.id} className="border-b border-gray-50 last:border-0">
                      <td className="px-4 py-3 font-mono text-xs">{doctorCode(index)}</td>
                      <td className="px-4 py-3">
                        <div className="flex items-center gap-3">
                          <DoctorAvatar
                            name={doctor.name}
                            gender={doctor.gender}
                            photoUrl={doctor.photo_url}
                          />
                          <div>
                            <p className="font-semibold text-ink">{doctor.name}</p>
                            <p className="text-xs text-ink-muted">{doctor.specialization || '—'}</p>
                          </div>
                        </div>
                      </td>
                      <td className="px-4 py-3">
                        {experienceText(doctor).map((line) => (
                          <p key={line}>{line}</p>
                        ))}
                      </td>
                      <td className="px-4 py-3">
                        {doctor.phone || doctor.email ? (
                          <>
                            {doctor.phone && <p>{doctor.phone}</p>}
                            {doctor.email && <p className="text-ink-muted">{doctor.email}</p>}
                          </>
                        ) : (
                          '—'
                        )}
                      </td>
                      <td className="px-4 py-3">
                        {doctor.signature_url ? (
                          <img
                            src={doctor.signature_url}
                            alt={`Signature of ${doctor.name}`}
                            className="h-8 max-w-24 object-contain"
                          />
                        ) : (
                          <span className="rounded-full bg-amber-100 px-2 py-0.5 text-xs font-medium text-amber-800">
                            No signature
                          </span>
                        )}
                      </td>
                      <td className="px-4 py-3">
                        <div className="flex gap-1">
                          {can('doctors', 'edit') && (
                            <button
                              type="button"
                              title="Edit doctor"
                              aria-label="Edit doctor"
                              onClick={() => openDialog(doctor)}
                              className="rounded-lg p-1.5 text-gray-500 hover:bg-gray-100"
                            >
                              <Pencil aria-hidden="true" className="h-4 w-4" />
                            </button>
                          )}
                          {can('doctors', 'delete') && (
                            <button
                              type="button"
                              title="Delete doctor"
                              aria-label="Delete doctor"
                              onClick={() => void remove(doctor)}
                              className="rounded-lg p-1.5 text-red-500 hover:bg-red-50"
                            >
                              <Trash2 aria-hidden="true" className="h-4 w-4" />
                            </button>
                          )}
                        </div>
                      </td>
                    </tr>
                  ))}
                </tbody>
              </table>
            </div>
          )
        }
      </ReadView>
      {dialog && clinicId && (
        <DoctorDialog
          key={dialog.key}
          editing={dialog.editing}
          clinicId={clinicId}
          onClose={() => setDialog(null)}
          onSaved={() => {
            setDialog(null);
            load();
          }}
        />
      )}
    </div>
  );
}
