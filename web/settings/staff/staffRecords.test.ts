import { describe, expect, it } from 'vitest';
import {
  copyPermissions,
  emptyPermissions,
  ROLE_PRESETS,
  type PermissionRow,
} from '../../foundation/permissions/permissionTables';
import {
  accessLabel,
  matchesStaffSearch,
  moduleCountFromRead,
  rightsFromRead,
  type StaffRow,
} from './staffRecords';

const patientsOnly = (() => {
  const set = emptyPermissions();
  set.patients = { can_read: true, can_write: true, can_edit: false, can_delete: false };
  return set;
})();

describe('a member’s rights and module count', () => {
  const rows = (list: PermissionRow[]) => list;
  it.each([
    ['no rows', rows([]), 'assistant', copyPermissions(ROLE_PRESETS.assistant), 9],
    [
      'partial rows',
      rows([
        { module: 'patients', can_read: true, can_write: true, can_edit: false, can_delete: false },
        { module: 'finance', can_read: false },
      ]),
      'receptionist',
      patientsOnly,
      1,
    ],
    [
      'an unknown module',
      rows([
        { module: 'patients', can_read: true, can_write: true },
        { module: 'spaceship', can_read: true },
      ]),
      'doctor',
      patientsOnly,
      2,
    ],
    ['an unknown role', rows([]), 'janitor', copyPermissions(ROLE_PRESETS.receptionist), 8],
    ['the owner without rows', rows([]), 'admin', copyPermissions(ROLE_PRESETS.admin), 15],
  ])('%s', (_, read, role, rights, count) => {
    expect(rightsFromRead(read, false, role)).toEqual(rights);
    expect(moduleCountFromRead(read, role)).toBe(count);
  });

  it('gives no rights to edit after a failed read, while the count falls back to the preset', () => {
    expect(rightsFromRead(null, true, 'assistant')).toBeNull();
    expect(moduleCountFromRead(null, 'assistant')).toBe(9);
  });

  it.each([
    [15, 'Full access'],
    [16, 'Full access'],
    [8, '8 of 15 modules'],
    [0, '0 of 15 modules'],
  ])('words %i modules as %s', (count, label) => {
    expect(accessLabel(count)).toBe(label);
  });
});

describe('staff search', () => {
  const owner = { name: 'Anita Rao', email: 'anita@clinic.in', role: 'admin' } as StaffRow;
  it.each([
    ['', true],
    ['ANITA', true],
    ['clinic.in', true],
    ['admin', true],
    ['owner', false],
  ])('%j finds the owner: %s', (search, found) => {
    expect(matchesStaffSearch(owner, search)).toBe(found);
  });
});
