import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { AddStaffDialog, createFailureText } from './AddStaffDialog';

const calls = vi.hoisted(() => ({
  manageStaff: [] as Record<string, unknown>[],
  refusal: null as string | null,
}));

vi.mock('./callManageStaff', () => ({
  callManageStaff: async (body: Record<string, unknown>) => {
    calls.manageStaff.push(body);
    return { error: calls.refusal };
  },
}));
vi.mock('./staffUploads', async (original) => ({
  ...(await original<typeof import('./staffUploads')>()),
  storeImage: async () => ({ url: 'https://files.test/signature.png', error: null }),
}));

// Typing goes through without waits: the dialog has many fields.
const user = userEvent.setup({ delay: null });

beforeEach(() => {
  calls.manageStaff = [];
  calls.refusal = null;
});

async function fillWho() {
  await user.type(screen.getByPlaceholderText('Priya Sharma'), 'Priya Sharma');
  await user.type(screen.getByPlaceholderText('priya@yourclinic.in'), 'priya@clinic.test');
  await user.type(screen.getByPlaceholderText('At least 8 characters'), 'secret123');
}

function roleCard(label: string) {
  return screen.getByText(label, { selector: 'button > span:first-child' });
}

async function uploadSignature() {
  const file = new File(['png'], 'sign.png', { type: 'image/png' });
  await user.upload(screen.getByLabelText(/Upload signature/), file);
  await screen.findByAltText(/signature/i);
}

async function addMember() {
  await user.click(screen.getByRole('button', { name: 'Next: what they can control' }));
  await user.click(screen.getByRole('button', { name: 'Add Priya Sharma' }));
}

describe('AddStaffDialog', () => {
  it.each([
    ['Receptionist', null],
    ['Associate', 'https://files.test/signature.png'],
  ])(
    'a doctor signature, then the role %s, saves the signature %j',
    async (role, saved) => {
      render(<AddStaffDialog open onClose={() => undefined} onCreated={() => undefined} />);
      await fillWho();
      await user.click(roleCard('Doctor'));
      await uploadSignature();
      await user.click(roleCard(role));
      await addMember();
      expect(calls.manageStaff).toHaveLength(1);
      expect(calls.manageStaff[0]).toMatchObject({
        role: role.toLowerCase(),
        signature_url: saved,
      });
    },
    15_000,
  );

  it('shows the function refusal in the dialog, the taken address in plain words', async () => {
    calls.refusal = 'A user with this email address has already been registered';
    render(<AddStaffDialog open onClose={() => undefined} onCreated={() => undefined} />);
    await fillWho();
    await addMember();
    expect(await screen.findByText('That email is already in use.')).toBeInTheDocument();
  }, 15_000);

  it.each([
    ['A user with this email address has already been registered', 'That email is already in use.'],
    [
      'username, phone and signature_url must be text.',
      'username, phone and signature_url must be text.',
    ],
    ['You can only give access you have yourself', 'You can only give access you have yourself'],
    ['This user is already a member', 'This user is already a member'],
    ['', 'Could not add this staff member.'],
  ])('the refusal %j reads %j', (message, shown) => {
    expect(createFailureText(message)).toBe(shown);
  });
});
