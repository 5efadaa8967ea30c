import type { ConsentSigningPageProps } from '../foundation/shell/pageProps';
import { PageHeader } from '../foundation/ui/PageHeader';

export function ConsentSigningPage(_props: ConsentSigningPageProps) {
  return <PageHeader title="Consent form" />;
}
