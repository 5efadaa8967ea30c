import type { ProfilePageProps } from '../foundation/shell/pageProps';
import { PageHeader } from '../foundation/ui/PageHeader';

export function ProfilePage(_props: ProfilePageProps) {
  return <PageHeader title="My Profile" />;
}
