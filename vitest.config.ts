import { defineConfig, mergeConfig } from 'vitest/config';
import viteConfig from './vite.config.ts';

export default mergeConfig(
  viteConfig,
  defineConfig({
    test: {
      environment: 'jsdom',
      setupFiles: ['./vitest.setup.ts'],
      include: ['**/*.test.{ts,tsx}'],
      restoreMocks: true,
      // Every wait is for a condition; these bounds only say when a test has failed, and leave
      // room for a machine whose cores are all busy with other work.
      testTimeout: 20_000,
      hookTimeout: 20_000,
    },
  }),
);
