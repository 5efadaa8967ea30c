import '@testing-library/jest-dom/vitest';
import { cleanup, configure } from '@testing-library/react';
import { afterEach } from 'vitest';

// findBy* and waitFor poll for their condition and end as soon as it holds; the bound only
// decides when a wait has failed, so it is sized for a heavily loaded machine, not a fast one.
configure({ asyncUtilTimeout: 10_000 });

afterEach(() => {
  cleanup();
});
