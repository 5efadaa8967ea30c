import type { ControlCenterProps } from '../foundation/shell/pageProps';
import { PageHeader } from '../foundation/ui/PageHeader';

export function ControlCenter(_props: ControlCenterProps) {
  return <PageHeader title="Control Center" />;
}
