import { availableParallelism } from 'node:os';
import { configDefaults, defineConfig, mergeConfig } from 'vitest/config';
import viteConfig from './vite.config.ts';

// Logic files that need a browser's window: its storage, frames, events or location. Every
// other `.test.ts` file runs in node, which starts far quicker than a DOM; a new one that needs
// a window fails there at once ("window is not defined") and joins this list.
const logicFilesWithWindow = [
  'billing/financeLean.test.ts',
  'billing/ledgerCsv.test.ts',
  'billing/recordVendorTransaction.test.ts',
  'clinical/prescriptionRows.test.ts',
  'documents/printDocuments.test.ts',
  'documents/printFrame.test.ts',
  'foundation/attendance/useAutoClock.test.ts',
  'foundation/auth/rememberMeStorage.test.ts',
  'foundation/branding/brandTheme.test.ts',
  'foundation/notifications/sendNotification.test.ts',
  'foundation/onboarding/otpWidget.test.ts',
  'foundation/shell/RootRouter.test.ts',
  'patients/patientMessages.test.ts',
  'patients/useProfileLists.test.ts',
  'scheduling/dashboard/dashboardLean.test.ts',
  'scheduling/dashboard/useSheetData.test.ts',
  'settings/clinicDetailsTabs.test.ts',
  'settings/staff/attendanceDays.test.ts',
  'settings/staff/callManageStaff.test.ts',
];

export default mergeConfig(
  viteConfig,
  defineConfig({
    test: {
      restoreMocks: true,
      // A worker per core: by default Vitest leaves one core to itself, which on two cores
      // runs the files one at a time while its own process mostly waits.
      maxWorkers: availableParallelism(),
      // Every wait is for a condition; these bounds only say when a test has failed, and leave
      // room for a machine whose cores are all busy with other work.
      testTimeout: 20_000,
      hookTimeout: 20_000,
      projects: [
        {
          extends: true,
          test: {
            name: 'dom',
            environment: 'jsdom',
            setupFiles: ['./vitest.setup.ts'],
            include: ['**/*.test.tsx', ...logicFilesWithWindow],
          },
        },
        {
          extends: true,
          test: {
            name: 'node',
            environment: 'node',
            include: ['**/*.test.ts'],
            exclude: [...configDefaults.exclude, ...logicFilesWithWindow],
          },
        },
      ],
    },
  }),
);
