import { Panel } from '@/components/layout';
import { GIT_VOLUME } from '@/lib/economics';

export function VolumePanel() {
  return (
    <Panel title="Volume" level={4}>
      <p className="text-sm text-fg-muted">
        Arrives with the GitHub pillar. {GIT_VOLUME.reason}
      </p>
    </Panel>
  );
}
