import { CouponsOffersPage } from '../operations/CouponsOffersPage';
import { SecurityPage } from '../foundation/securityPage/SecurityPage';
import type { ControlCenterProps } from '../foundation/shell/pageProps';
import { PageHeader } from '../foundation/ui/PageHeader';

export function ControlCenter({ initialSection }: ControlCenterProps) {
  return (
    <>
      <PageHeader title="Control Center" />
      {initialSection === 'verification' && <SecurityPage />}
      {initialSection === 'offers' && <CouponsOffersPage />}
    </>
  );
}
