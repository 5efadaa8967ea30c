import { describe, expect, it } from 'vitest';
import { parseAppPath, pathForPage, pathForState, SETTINGS_SECTION_PATHS } from './appPaths';

describe('parseAppPath', () => {
  it.each([
    ['/', 'dashboard', null, null],
    ['/home', 'dashboard', null, null],
    ['/appointment', 'appointments', null, null],
    ['/patients', 'patients', null, null],
    ['/patients/', 'patients', null, null],
    ['/patients/AbC-12', 'patients', null, 'AbC-12'],
    ['/patients/abc/visits/2', 'patients', null, 'abc'],
    ['/patients/a%20b', 'patients', null, 'a%20b'],
    ['/expenses', 'finance', null, null],
    ['/expenses/', 'dashboard', null, null],
    ['/marketing', 'marketing', null, null],
    ['/marketing/reviews', 'marketing', null, null],
    ['/doctors', 'dashboard', null, null],
    ['/unknown', 'dashboard', null, null],
    ['/home/', 'dashboard', null, null],
    ['/admin', 'settings', null, null],
    ['/admin/', 'settings', null, null],
    ['/admin/staff', 'settings', 'staff', null],
    ['/admin/STAFF', 'settings', 'staff', null],
    ['/admin/staff/', 'settings', null, null],
    ['/administrator', 'settings', null, null],
    ['/admin/security/activity', 'settings', 'verification', null],
    ['/admin/Practice-Settings/Chief-Complaints', 'settings', 'chief_complaints', null],
    ['/admin/nothing', 'settings', null, null],
    ['/signup', 'dashboard', null, null],
  ])('%s → %s / %s / %s', (path, page, section, patientId) => {
    expect(parseAppPath(path)).toEqual({ page, section, patientId });
  });

  it('reads every section address back to its key', () => {
    for (const [key, path] of Object.entries(SETTINGS_SECTION_PATHS)) {
      expect(parseAppPath(path).section).toBe(key);
    }
  });
});

describe('pathForPage', () => {
  it.each([
    ['dashboard', undefined, '/home'],
    ['appointments', undefined, '/appointment'],
    ['finance', undefined, '/finance'],
    ['marketing', undefined, '/marketing/reviews'],
    ['doctors', undefined, null],
    ['settings', undefined, '/admin'],
    ['settings', 'clinic_details', '/admin'],
    ['settings', 'print_layout', '/admin/templates-editor'],
    ['profile', 'staff', '/profile'],
    ['support', undefined, '/support'],
  ] as const)('%s with %s → %s', (page, section, expected) => {
    expect(pathForPage(page, section)).toBe(expected);
  });
});

describe('pathForState', () => {
  it.each([
    ['patients', null, 'p1', '/patients/p1'],
    ['patients', null, null, '/patients'],
    ['settings', 'staff', null, '/admin/staff'],
    ['dashboard', 'staff', 'p1', '/home'],
    ['doctors', null, null, null],
  ] as const)('%s/%s/%s → %s', (page, section, patientId, expected) => {
    expect(pathForState(page, section, patientId)).toBe(expected);
  });
});
