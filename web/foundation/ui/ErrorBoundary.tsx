import { Component, type ErrorInfo, type ReactNode } from 'react';
import { ReadFailed } from './ReadFailed';

export interface ErrorBoundaryProps {
  /** What is drawn inside, as the notice names it: "page" or "part". */
  what?: 'page' | 'part';
  children: ReactNode;
}

interface State {
  error: Error | null;
}

/**
 * Keeps a render that throws to the part it was drawing: that part says it could not be shown
 * and offers to draw it again, while the rest of the screen carries on.
 */
export class ErrorBoundary extends Component<ErrorBoundaryProps, State> {
  state: State = { error: null };

  static getDerivedStateFromError(error: unknown): State {
    return { error: error instanceof Error ? error : new Error(String(error)) };
  }

  componentDidCatch(error: unknown, info: ErrorInfo) {
    console.error(
      `This ${this.props.what ?? 'part'} could not be shown:`,
      error,
      info.componentStack,
    );
  }

  private retry = () => this.setState({ error: null });

  render() {
    if (!this.state.error) return this.props.children;
    return <PartFailed what={this.props.what ?? 'part'} onRetry={this.retry} />;
  }
}

function PartFailed({ what, onRetry }: { what: 'page' | 'part'; onRetry(): void }) {
  return (
    <ReadFailed
      onRetry={onRetry}
      className={what === 'page' ? 'mx-auto mt-16 max-w-md p-8' : 'p-4'}
    >
      <p className="font-semibold">This {what} could not be shown.</p>
      <p className="mt-1">
        Something in what it holds could not be drawn. The rest of the app still works.
      </p>
    </ReadFailed>
  );
}
