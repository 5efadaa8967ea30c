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
  it('after a failed load offers no write, says so with Try again, and Try again opens the editor', async () => {
    editor.load = { data: null, error: { message: 'offline' } };
    render(<TemplatesEditorPage />);
    expect(await screen.findByRole('alert')).toHaveTextContent(
      'Could not load the template settings: offline',
    );
    for (const name of ['Save Changes', 'Test Invoice', /Change template/])
      expect(screen.queryByRole('button', { name })).toBeNull();
    expect(screen.queryByLabelText('Clinic Logo')).toBeNull();
    expect(editor.writes).toEqual([]);

    editor.load = {
      data: { id: 'row-7', template: { accentColor: '#123456' } },
      error: null,
    };
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    expect(await screen.findByRole('button', { name: 'Save Changes' })).toBeEnabled();
    expect(screen.getByLabelText('Primary accent colour')).toHaveValue('#123456');
    expect(screen.getByLabelText('Clinic Logo')).toBeEnabled();
    fireEvent.click(screen.getByRole('button', { name: 'Save Changes' }));
    await waitFor(() => expect(editor.writes).toHaveLength(1));
    expect(editor.writes[0][0]).toBe('row-7');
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
