import { SearchX } from 'lucide-react';
import { Placeholder } from '@/components/layout/Placeholder';

/** Any address the route table does not match, drawn inside the gated frame. */
export function NotFoundScreen() {
  return (
    <Placeholder
      heading="Not found"
      icon={SearchX}
      title="No screen at that address"
      description="This address is not one of the app’s screens. Everything it does have is on the rail to the left — pick one from there."
    />
  );
}
