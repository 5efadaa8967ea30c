import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { ReactElement } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { CampaignList } from './CampaignList';
import { DiscountsTab } from './DiscountsTab';

vi.mock('../../foundation/backend/backendClient', async () => {
  const { createFakeBackend } = await import('../../foundation/layout/fakeBackendClient');
  return { backendClient: createFakeBackend().client };
});

const confirm = vi.fn(async () => false);
// Typing goes through without waits.
const user = userEvent.setup({ delay: null });

describe('the offer and campaign dialogs', () => {
  it.each<[string, () => ReactElement, string, string, string]>([
    [
      'offer',
      () => <DiscountsTab clinicId="c1" confirm={confirm} showToast={() => undefined} />,
      'New offer',
      'e.g. Diwali 10% off',
      'Diwali 10% off',
    ],
    [
      'campaign',
      () => (
        <CampaignList
          clinicId="c1"
          rootClinicId="c1"
          showToast={() => undefined}
          confirm={confirm}
        />
      ),
      'New campaign',
      'e.g. Privilege Card',
      'Privilege Card',
    ],
  ])(
    'the %s dialog keeps what was typed through a click beside it, and Cancel closes it',
    async (_kind, page, opener, placeholder, typed) => {
      render(page());
      const [open] = await screen.findAllByRole('button', { name: new RegExp(opener) });
      await user.click(open);
      await user.type(screen.getByPlaceholderText(placeholder), typed);
      await user.click(screen.getByTestId('modal-backdrop'));
      expect(screen.getByPlaceholderText(placeholder)).toHaveValue(typed);
      await user.click(screen.getByRole('button', { name: 'Cancel' }));
      expect(screen.queryByPlaceholderText(placeholder)).not.toBeInTheDocument();
    },
    15_000,
  );
});
