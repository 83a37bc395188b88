import { Hammer } from 'lucide-react';
import { Placeholder } from '@/components/layout/Placeholder';

/** The stand-in for a screen whose feature has not joined this build yet. */
export function pendingScreen(title: string) {
  function PendingScreen() {
    return (
      <Placeholder
        heading={title}
        icon={Hammer}
        title={`${title} is not in this build yet`}
        description="This screen joins the application in a later build."
      />
    );
  }
  PendingScreen.displayName = `Pending(${title})`;
  return PendingScreen;
}
