import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';

const editor = vi.hoisted(() => ({
  load: { data: null as unknown, error: null as { message: string } | null },
  writes: [] as unknown[][],
}));

vi.mock('../foundation/clinic/useCurrentClinic', () => ({
  useCurrentClinic: () => ({ clinicId: 'c1', rootClinicId: 'c1', loading: false }),
}));
vi.mock('./templatesEditorData', () => ({
  loadTemplateSettings: async () => editor.load,
  writeTemplateSettings: async (...args: unknown[]) => {
    editor.writes.push(args);
    return { data: 'row-1', error: null };
  },
  uploadLogo: async () => ({ data: 'https://x/logo.png', error: null }),
}));

const { TemplatesEditorPage } = await import('./TemplatesEditorPage');

beforeEach(() => {
  editor.writes = [];
});

describe('TemplatesEditorPage', () => {
  it('keeps every write off after a failed load', async () => {
    editor.load = { data: null, error: { message: 'offline' } };
    render(<TemplatesEditorPage />);
    expect(await screen.findByText('Could not load template settings: offline')).toHaveClass(
      'text-red-600',
    );
    expect(screen.getByRole('button', { name: 'Save Changes' })).toBeDisabled();
    expect(screen.getByRole('button', { name: 'Test Invoice' })).toBeDisabled();
    expect(screen.getByLabelText('Clinic Logo')).toBeDisabled();
    fireEvent.click(screen.getByRole('button', { name: /Change template/ }));
    for (const button of screen.getAllByRole('button', { name: 'Use this' })) {
      expect(button).toBeDisabled();
    }
    expect(editor.writes).toEqual([]);
  });

  it('inserts a first row without one, then updates that row', async () => {
    editor.load = { data: null, error: null };
    render(<TemplatesEditorPage />);
    const save = await screen.findByRole('button', { name: 'Save Changes' });
    fireEvent.change(screen.getByLabelText('Primary accent colour'), { target: { value: 'teal' } });
    fireEvent.click(save);
    await screen.findByText('Template saved successfully.');
    fireEvent.click(save);
    await waitFor(() => expect(editor.writes).toHaveLength(2));
    expect(editor.writes[0][0]).toBeNull();
    expect(editor.writes[0][1]).toMatchObject({ accentColor: 'teal' });
    expect(editor.writes[0][2]).toBe('c1');
    expect(editor.writes[1][0]).toBe('row-1');
  });

  it('shows the discount switch only on invoices and the layout button not on consent forms', async () => {
    editor.load = { data: null, error: null };
    render(<TemplatesEditorPage />);
    await screen.findByText('Discount on invoice');
    fireEvent.click(screen.getByRole('tab', { name: 'Prescriptions' }));
    expect(screen.queryByText('Discount on invoice')).toBeNull();
    expect(screen.getByText(/Change template \(4 available\)/)).toBeInTheDocument();
    fireEvent.click(screen.getByRole('tab', { name: 'Consent Forms' }));
    expect(screen.queryByText(/Change template/)).toBeNull();
    expect(screen.getByText('Consent text')).toBeInTheDocument();
  });
});
