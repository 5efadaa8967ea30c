import { CheckCircle2, X, XCircle } from 'lucide-react';
import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useRef,
  useState,
  type ReactNode,
} from 'react';

export const TOAST_DURATION_MS = 3500;

export interface Toast {
  id: number;
  message: string;
  type: string;
}

/** Shows a message for a while; `type` "error" marks it as a failure. */
export type ShowToast = (message: string, type?: string) => void;

interface ToastContextValue {
  showToast: ShowToast;
}

const ToastContext = createContext<ToastContextValue | null>(null);

export function useToast(): ToastContextValue {
  const value = useContext(ToastContext);
  if (!value) throw new Error('useToast must be used within a ToastProvider');
  return value;
}

export function ToastProvider({ children }: { children: ReactNode }) {
  const [toasts, setToasts] = useState<Toast[]>([]);
  const counter = useRef(0);
  const timers = useRef(new Map<number, ReturnType<typeof setTimeout>>());

  const dismiss = useCallback((id: number) => {
    const timer = timers.current.get(id);
    if (timer) clearTimeout(timer);
    timers.current.delete(id);
    setToasts((current) => current.filter((toast) => toast.id !== id));
  }, []);

  const showToast = useCallback(
    (message: string, type = 'success') => {
      counter.current += 1;
      const id = counter.current;
      setToasts((current) => [...current, { id, message, type }]);
      timers.current.set(
        id,
        setTimeout(() => dismiss(id), TOAST_DURATION_MS),
      );
    },
    [dismiss],
  );

  useEffect(() => {
    const pending = timers.current;
    return () => {
      for (const timer of pending.values()) clearTimeout(timer);
      pending.clear();
    };
  }, []);

  const value = useMemo(() => ({ showToast }), [showToast]);

  return (
    <ToastContext.Provider value={value}>
      {children}
      <div className="toast-stack pointer-events-none fixed top-4 right-4 z-[60] flex w-96 max-w-[calc(100vw-2rem)] flex-col gap-2">
        {toasts.map((toast) => (
          <ToastCard key={toast.id} toast={toast} onClose={() => dismiss(toast.id)} />
        ))}
      </div>
    </ToastContext.Provider>
  );
}

function ToastCard({ toast, onClose }: { toast: Toast; onClose(): void }) {
  const success = toast.type === 'success';
  const Icon = success ? CheckCircle2 : XCircle;
  return (
    <div
      role={success ? 'status' : 'alert'}
      className="pointer-events-auto relative overflow-hidden rounded-xl border border-gray-200 bg-white shadow-lg"
    >
      <div className="flex items-start gap-3 p-4 pr-10">
        <Icon
          aria-hidden="true"
          className={`h-5 w-5 shrink-0 ${success ? 'text-green-600' : 'text-red-600'}`}
        />
        <p className="text-sm text-ink">{toast.message}</p>
      </div>
      <button
        type="button"
        aria-label="Close"
        onClick={onClose}
        className="absolute top-2 right-2 rounded p-1 text-gray-400 hover:text-gray-700"
      >
        <X aria-hidden="true" className="h-4 w-4" />
      </button>
      <div
        className={`toast-progress h-1 ${success ? 'bg-green-500' : 'bg-red-500'}`}
        style={{ animationDuration: `${TOAST_DURATION_MS}ms` }}
      />
    </div>
  );
}
