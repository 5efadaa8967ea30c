/** The upload button and its status lines, as the Documents and Imaging tabs show them. */
import { Upload } from 'lucide-react';
import type { Ref } from 'react';
import { Spinner } from '../foundation/ui/Spinner';
import { MUTED, PRIMARY_BUTTON } from './profileUi';

export function UploadButton({
  text,
  accept,
  inputLabel,
  inputRef,
  onUpload,
}: {
  text: string;
  accept: string;
  inputLabel: string;
  inputRef?: Ref<HTMLInputElement>;
  onUpload(file: File): void;
}) {
  return (
    <label className={`${PRIMARY_BUTTON} inline-flex cursor-pointer items-center gap-2`}>
      <Upload aria-hidden="true" className="h-4 w-4" />
      {text}
      <input
        ref={inputRef}
        type="file"
        accept={accept}
        aria-label={inputLabel}
        className="sr-only"
        onChange={(event) => {
          const file = event.target.files?.[0];
          // Cleared so that picking the same file again uploads it again.
          event.target.value = '';
          if (file) onUpload(file);
        }}
      />
    </label>
  );
}

export function UploadStatus({ error, uploading }: { error: string | null; uploading: boolean }) {
  return (
    <>
      {error && (
        <p role="alert" className="text-sm text-red-600 dark:text-red-400">
          {error}
        </p>
      )}
      {uploading && (
        <p className={`${MUTED} flex items-center gap-2`}>
          <Spinner className="h-4 w-4" /> Uploading...
        </p>
      )}
    </>
  );
}
