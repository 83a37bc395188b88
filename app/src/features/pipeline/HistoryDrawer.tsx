import { useMemo } from 'react';
import { useQuery } from '@tanstack/react-query';
import { readGate } from '@/components/layout/readGate';
import { Drawer } from '@/components/ui/Dialog';
import { useSession } from '@/features/auth/session';
import { dataKeys, listTransitions } from '@/lib/data';
import { TransitionList, actorNameFrom } from './TransitionList';

export interface HistoryDrawerProps {
  projectId: string;
  projectName: string;
  open: boolean;
  onClose: () => void;
}

/** Every stage move, newest first; the screen's own keys, so opening it costs no request. */
export function HistoryDrawer({ projectId, projectName, open, onClose }: HistoryDrawerProps) {
  const { client } = useSession();
  const transitions = useQuery({
    queryKey: dataKeys.stage.transitions(projectId),
    queryFn: () => listTransitions(client, projectId),
    enabled: open && projectId !== '',
  });
  const profiles = useQuery({ queryKey: dataKeys.profiles.list(), queryFn: () => client.db.listProfiles(), enabled: open });
  const people = useMemo(
    () => (profiles.data ? new Map(profiles.data.map((p) => [p.id, p.display_name])) : undefined),
    [profiles.data],
  );
  const sorted = useMemo(
    () => [...(transitions.data ?? [])].sort((a, b) => Date.parse(b.created_at) - Date.parse(a.created_at)),
    [transitions.data],
  );
  return (
    <Drawer
      open={open}
      onClose={onClose}
      size="lg"
      title="Transition history"
      description={`${projectName} — every stage move, newest first.`}
    >
      {readGate([transitions], 'Reading the history…') ?? (
        <TransitionList transitions={sorted} actorName={actorNameFrom(people)} />
      )}
    </Drawer>
  );
}
