import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { createRef } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { ConfirmProvider } from '../foundation/ui/ConfirmProvider';
import { ToastProvider } from '../foundation/ui/ToastProvider';
import { sharedTables as fake } from './fakeTables';
import { PatientFilesPanel, type PatientFilesHandle } from './PatientFilesPanel';

const upload = vi.hoisted(() => vi.fn());
vi.mock('../foundation/backend/backendClient', async () => ({
  backendClient: {
    ...(await import('./fakeTables')).sharedTables.client,
    storage: {
      from: () => ({
        upload,
        getPublicUrl: (path: string) => ({ data: { publicUrl: `https://files.test/${path}` } }),
      }),
    },
  },
}));

const row = {
  id: 'x1',
  file_name: 'opg.pdf',
  file_url: 'https://files.test/opg.pdf',
  file_type: 'application/pdf',
  category: 'OPG',
  uploaded_at: '2026-03-01T10:00:00Z',
};

function show() {
  const handle = createRef<PatientFilesHandle>();
  render(
    <ToastProvider>
      <ConfirmProvider>
        <PatientFilesPanel ref={handle} patient={{ id: 'p1' }} casePaperId="cp1" bare />
      </ConfirmProvider>
    </ToastProvider>,
  );
  return handle;
}

const sized = (name: string, size: number, type = 'image/png') => {
  const file = new File(['x'], name, { type });
  Object.defineProperty(file, 'size', { value: size });
  return file;
};

beforeEach(() => {
  fake.reset();
  upload.mockReset();
  upload.mockImplementation(async (path: string) => ({ data: { path }, error: null }));
});

describe('PatientFilesPanel', () => {
  it('shows a PDF as a file and reports a delete the backend refuses', async () => {
    fake.answer((call) =>
      call.action === 'delete'
        ? { data: null, error: { message: 'permission denied for patient_xrays' } }
        : { data: [row], error: null },
    );
    show();
    expect(await screen.findByText('opg.pdf')).toBeTruthy();
    expect(screen.getByText('PDF')).toBeTruthy();
    expect(screen.getByLabelText('File')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Delete opg.pdf' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Delete' }));
    await screen.findByText('Could not delete document: permission denied for patient_xrays');
  });

  it('skips a file over 10 MB, uploads the rest and is clean once closed', async () => {
    const handle = show();
    await screen.findByText('No documents uploaded');
    expect(handle.current?.isDirty()).toBe(false);
    act(() => handle.current?.openUpload());
    const picker = screen.getByTestId('document-picker');
    fireEvent.change(picker, {
      target: {
        files: [
          sized('exact.png', 10485760),
          sized('big.png', 10485761),
          sized('b.jpg', 5, 'image/jpeg'),
        ],
      },
    });
    await screen.findByText('big.png is over 10 MB and was skipped.');
    expect(screen.getByText('exact.png (PNG)')).toBeTruthy();
    expect(screen.getByText('b.jpg (JPG)')).toBeTruthy();
    expect(handle.current?.isDirty()).toBe(true);

    upload.mockImplementationOnce(async () => ({
      data: null,
      error: { message: 'Payload Too Large' },
    }));
    fireEvent.click(screen.getByRole('button', { name: 'Upload 2 Files' }));
    await screen.findByText('Could not upload exact.png: Payload Too Large');
    await screen.findByText('1 file uploaded.');
    await waitFor(() => expect(screen.queryByText('Upload Scans & Documents')).toBeNull());
    expect(handle.current?.isDirty()).toBe(false);
    expect(upload.mock.calls.map((call) => call[2])).toEqual([
      { cacheControl: '3600', upsert: false, contentType: 'image/png' },
      { cacheControl: '3600', upsert: false, contentType: 'image/jpeg' },
    ]);
    expect(fake.calls.filter((call) => call.action === 'insert')).toHaveLength(1);
  });

  it('keeps the dialog and its files when nothing was uploaded', async () => {
    upload.mockResolvedValue({ data: null, error: { message: 'Unsupported Media Type' } });
    const handle = show();
    await screen.findByText('No documents uploaded');
    act(() => handle.current?.openUpload());
    fireEvent.drop(screen.getByText('Click to Browse or Drop Files'), {
      dataTransfer: { files: [sized('notes.txt', 10, 'text/plain')] },
    });
    fireEvent.click(screen.getByRole('button', { name: 'Upload 1 File' }));
    await screen.findByText('Could not upload notes.txt: Unsupported Media Type');
    expect(screen.getByText('notes.txt (PLAIN)')).toBeTruthy();
    expect(handle.current?.isDirty()).toBe(true);
  });

  it('says a failed read of the documents with Try again, not as none uploaded', async () => {
    let failing = true;
    fake.answer((call) =>
      failing && call.action === 'select'
        ? { data: null, error: { message: 'connection lost' } }
        : { data: [row], error: null },
    );
    show();
    const alert = await screen.findByRole('alert');
    expect(alert.textContent).toContain("Could not load this visit's documents: connection lost");
    expect(screen.queryByText('No documents uploaded')).toBeNull();
    failing = false;
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    expect(await screen.findByText('opg.pdf')).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();
    expect(fake.calls.filter((call) => call.action !== 'select')).toEqual([]);
  });
});
