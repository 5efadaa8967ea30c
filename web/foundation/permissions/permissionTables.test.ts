import { describe, expect, it } from 'vitest';
import {
  ASSIGNABLE_ROLES,
  describePermissions,
  emptyPermissions,
  isAllowed,
  MODULE_ACTIONS,
  normalizeRole,
  PERMISSION_MODULES,
  permissionsFromRows,
  ROLE_INFO,
  ROLE_PRESETS,
  type PermissionModule,
  type PermissionSet,
} from './permissionTables';

// The rights table as the product documents it: actions beyond read, then the presets.
const TABLE: [PermissionModule, string, string, string, string, string][] = [
  // key,          actions, admin,  clinical, reception, assistant
  ['dashboard', '', 'RWED', 'R', 'R', 'R'],
  ['appointments', 'WED', 'RWED', 'RWE', 'RWE', 'RWE'],
  ['patients', 'WED', 'RWED', 'RWE', 'RWE', 'RWE'],
  ['doctors', 'WED', 'RWED', 'R', 'R', 'R'],
  ['finance', 'WED', 'RWED', 'R', 'RW', ''],
  ['vendors', 'WED', 'RWED', '', '', 'R'],
  ['inventory', 'WED', 'RWED', '', '', 'RWE'],
  ['inbox', 'W', 'RWED', 'RW', 'RW', 'RW'],
  ['reports', '', 'RWED', 'R', '', ''],
  ['marketing', 'WE', 'RWED', 'R', '', ''],
  ['staff', 'WED', 'RWED', '', '', ''],
  ['lab', 'WED', 'RWED', 'RWE', 'R', 'RWE'],
  ['settings', 'WE', 'RWED', '', '', ''],
  ['consent_forms', 'WED', 'RWED', 'RWE', 'RW', 'RWE'],
  ['verification', 'W', 'RWED', '', '', ''],
];

const letters = (set: Readonly<PermissionSet>, module: PermissionModule) => {
  const r = set[module];
  return `${r.can_read ? 'R' : ''}${r.can_write ? 'W' : ''}${r.can_edit ? 'E' : ''}${r.can_delete ? 'D' : ''}`;
};

const PRESET_COLUMNS = [
  ['admin', 2],
  ['in_house_doctor', 3],
  ['associate', 3],
  ['consultant', 3],
  ['doctor', 3],
  ['receptionist', 4],
  ['assistant', 5],
] as const;

describe('the rights tables', () => {
  it('lists the 15 modules in their fixed order with their labels', () => {
    expect(PERMISSION_MODULES.map(({ key }) => key)).toEqual(TABLE.map(([key]) => key));
    expect(PERMISSION_MODULES.find(({ key }) => key === 'staff')?.label).toBe('Staff / Admin');
    expect(PERMISSION_MODULES.find(({ key }) => key === 'consent_forms')?.label).toBe(
      'Consent Forms',
    );
  });

  it.each(TABLE)('offers the documented actions on %s', (module, actions) => {
    const shown = MODULE_ACTIONS[module].map((a) => a[0].toUpperCase()).join('');
    expect(shown).toBe(actions);
  });

  it.each(PRESET_COLUMNS)('presets %s as documented', (role, column) => {
    for (const row of TABLE) {
      expect([row[0], letters(ROLE_PRESETS[role], row[0])]).toEqual([row[0], row[column]]);
    }
  });

  it('never lets a preset be changed in place', () => {
    const preset = ROLE_PRESETS.receptionist as PermissionSet;
    expect(() => {
      preset.finance.can_delete = true;
    }).toThrow();
  });

  it('gives every assignable role a label, in order, and never admin', () => {
    expect(ASSIGNABLE_ROLES).toEqual([
      'in_house_doctor',
      'associate',
      'consultant',
      'doctor',
      'receptionist',
      'assistant',
    ]);
    expect(ROLE_INFO.admin).toEqual({
      label: 'Owner',
      description: 'Full access to everything in this clinic',
    });
    expect(ROLE_INFO.assistant.label).toBe('Assistant');
  });

  it.each([
    ['admin', 'admin'],
    ['consultant', 'consultant'],
    ['dentist', 'receptionist'],
    ['', 'receptionist'],
    [null, 'receptionist'],
    [undefined, 'receptionist'],
    ['toString', 'receptionist'],
  ])('normalizes the role %j to %s', (role, expected) => {
    expect(normalizeRole(role)).toBe(expected);
  });
});

describe('rights from stored rows and the check', () => {
  const rows = [
    { module: 'dashboard', can_read: true, can_write: false, can_edit: false, can_delete: false },
    { module: 'billing', can_read: true, can_write: true, can_edit: true, can_delete: true },
    { module: 'patients', can_read: true, can_write: 'yes', can_edit: 1, can_delete: null },
  ];
  const set = permissionsFromRows(rows);

  it('takes the known modules, ignores others and denies modules without a row', () => {
    expect(letters(set, 'dashboard')).toBe('R');
    expect(letters(set, 'patients')).toBe('R');
    expect(letters(set, 'finance')).toBe('');
    expect(Object.keys(set)).toHaveLength(15);
  });

  it.each([
    ['receptionist', 'dashboard', 'read', true],
    ['receptionist', 'staff', 'read', false],
    ['receptionist', 'billing', 'read', false],
    ['receptionist', 'patients', 'write', false],
    ['admin', 'reports', 'write', true],
    ['admin', 'billing', 'delete', true],
    [null, 'dashboard', 'read', true],
  ] as const)('as %s, %s %s is %s', (role, module, action, expected) => {
    expect(isAllowed(role, set, module, action)).toBe(expected);
  });
});

describe('describePermissions', () => {
  const allHidden = emptyPermissions();
  const allReadOnly = permissionsFromRows(
    PERMISSION_MODULES.map(({ key }) => ({ module: key, can_read: true })),
  );

  it.each([
    [
      'the receptionist preset without a name',
      'Receptionist',
      '',
      ROLE_PRESETS.receptionist,
      'As Receptionist, they will be able to view the dashboard, manage appointments, manage patient records, view doctor profiles, manage billing and payments, manage the inbox, view lab work, manage consent forms.',
      'They will not see vendors, stock, reports, marketing, staff and their access, clinic settings, verification.',
    ],
    [
      'nothing readable, with a name',
      'Assistant',
      'Priya',
      allHidden,
      "As Assistant, Priya won't have access to anything yet.",
      'Priya will not see the dashboard, appointments, patient records, doctor profiles, billing and payments, vendors, stock, the inbox, reports, marketing, staff and their access, lab work, clinic settings, consent forms, verification.',
    ],
    [
      'everything readable, nothing writable',
      'Doctor',
      null,
      allReadOnly,
      'As Doctor, they will be able to view the dashboard, view appointments, view patient records, view doctor profiles, view billing and payments, view vendors, view stock, view the inbox, view reports, view marketing, view staff and their access, view lab work, view clinic settings, view consent forms, view verification.',
      '',
    ],
  ])('describes %s', (_case, label, name, set, canText, cannotText) => {
    expect(describePermissions(label, name, set)).toEqual({ canText, cannotText });
  });

  it('says "view" for edit and delete without write', () => {
    const set = emptyPermissions();
    set.lab = { can_read: true, can_write: false, can_edit: true, can_delete: true };
    expect(describePermissions('Doctor', '', set).canText).toBe(
      'As Doctor, they will be able to view lab work.',
    );
  });
});
