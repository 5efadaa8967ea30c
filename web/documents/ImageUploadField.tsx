import { ImageUp } from 'lucide-react';
import type { ChangeEvent } from 'react';
import { Spinner } from '../foundation/ui/Spinner';
import { LOGO_TYPES } from './templateSettings';

export interface ImageUploadFieldProps {
  label: string;
  imageUrl: string | null | undefined;
  uploading: boolean;
  disabled?: boolean;
  onChange(event: ChangeEvent<HTMLInputElement>): void;
  onRemove(): void;
}

export function ImageUploadField({
  label,
  imageUrl,
  uploading,
  disabled,
  onChange,
  onRemove,
}: ImageUploadFieldProps) {
  return (
    <div>
      <p className="mb-1 text-sm font-medium text-gray-700">{label}</p>
      {imageUrl ? (
        <div className="flex items-center gap-3 rounded-lg border border-gray-200 p-3">
          <img src={imageUrl} alt={label} className="h-14 max-w-40 object-contain" />
          <button
            type="button"
            onClick={onRemove}
            className="text-sm font-medium text-red-600 dark:text-red-400"
          >
            Remove
          </button>
        </div>
      ) : (
        <label
          className={`flex flex-col items-center gap-1 rounded-lg border-2 border-dashed border-gray-300 p-4 text-center ${
            disabled || uploading
              ? 'cursor-not-allowed opacity-60'
              : 'cursor-pointer hover:bg-gray-50 dark:hover:bg-slate-800'
          }`}
        >
          {uploading ? (
            <Spinner className="h-5 w-5" />
          ) : (
            <ImageUp className="h-5 w-5 text-gray-400" />
          )}
          <span className="text-sm font-medium text-gray-700">Upload image</span>
          <span className="text-xs text-gray-500">PNG, JPEG, or WebP · maximum 6 MB</span>
          <input
            type="file"
            accept={LOGO_TYPES.join(',')}
            className="sr-only"
            aria-label={label}
            disabled={disabled || uploading}
            onChange={onChange}
          />
        </label>
      )}
    </div>
  );
}
