import { Folder } from 'lucide-react';
import { useEffect, useState } from 'react';
import { Button } from '@/components/ui/Button';
import { FieldRow } from '@/components/ui/field';
import { TextInput } from '@/components/ui/TextInput';
import { useToast } from '@/components/ui/Toast';
import { MONO_LABEL } from '@/components/ui/variants';
import { cn } from '@/lib/cn';
import { grantRepoScope } from '@/lib/library';
import { PLIM_REPO_PATH_KEY, getSettingsStorage } from '@/lib/settings';
import { isDesktopShell, openDialog } from '@/lib/shell';
import { errorDetail } from '@/lib/updates';

const FIELD_ID = 'plim-repo-path';
const LABEL = 'Plim repo path';
const SHELL_HINT = 'The folder holding your clone of tolvaran-plim — the one with docs/, templates/ and skills/ in it.';
const BROWSER_HINT =
  'Browser dev server: there is no native dialog and no filesystem scope here, so type the absolute path. The packaged app opens a folder picker instead.';
const NOTE =
  'Not validated yet — the Playbook validates on open, and reports the branch and sha it finds there. In the packaged app the read scope is granted from this value at the next launch.';

type Outcome = 'saved' | 'cleared' | 'refused';

export function RepoPathPicker() {
  const { toast } = useToast();
  const [stored, setStored] = useState<string | null>(null);
  const [draft, setDraft] = useState('');
  const [loaded, setLoaded] = useState(false);
  const inShell = isDesktopShell();
  const storage = getSettingsStorage();

  useEffect(() => {
    let live = true;
    getSettingsStorage()
      .get(PLIM_REPO_PATH_KEY)
      .then((value) => {
        if (!live) return;
        setStored(value);
        setDraft(value ?? '');
      })
      .catch(() => {
        // An unreadable store reads as nothing stored.
      })
      .finally(() => {
        if (live) setLoaded(true);
      });
    return () => {
      live = false;
    };
  }, []);

  // Inside the shell the folder is checked and granted before it is stored:
  // the git, QA and export commands refuse every folder inside the stored
  // path, so a wrong folder must never be kept.
  async function persist(value: string | null): Promise<Outcome> {
    const path = value?.trim() ?? '';
    const settings = getSettingsStorage();
    if (path === '') {
      await settings.remove(PLIM_REPO_PATH_KEY);
      setStored(null);
      setDraft('');
      toast({ title: 'Repo path cleared', tone: 'neutral' });
      return 'cleared';
    }
    if (isDesktopShell()) {
      const granted = await grantRepoScope(path);
      if (!granted.ok) {
        toast({ title: 'Repo path not saved', description: granted.error.message, tone: 'danger' });
        return 'refused';
      }
      await settings.set(PLIM_REPO_PATH_KEY, path);
    } else {
      await settings.set(PLIM_REPO_PATH_KEY, path);
      void grantRepoScope(path);
    }
    setStored(path);
    setDraft(path);
    toast({ title: 'Repo path saved', description: 'The Playbook validates it when you open it.', tone: 'ok' });
    return 'saved';
  }

  const saveReporting = (value: string | null) =>
    persist(value).catch((thrown: unknown) =>
      toast({ title: 'Could not save the repo path', description: errorDetail(thrown), tone: 'danger' }),
    );

  async function choose() {
    let picked: string | null;
    try {
      picked = await openDialog({ directory: true, multiple: false, title: 'Choose your tolvaran-plim repo clone' });
    } catch {
      toast({
        title: 'Could not open the folder picker',
        description: 'The native dialog is only available in the packaged app.',
        tone: 'danger',
      });
      return;
    }
    if (picked) await saveReporting(picked);
  }

  const saveDisabled = !loaded || draft.trim() === (stored ?? '');

  return (
    <div className="flex flex-col gap-3">
      <FieldRow id={FIELD_ID} label={LABEL} hint={inShell ? SHELL_HINT : BROWSER_HINT}>
        <div className="flex items-center gap-2">
          {inShell ? (
            <TextInput mono readOnly value={stored ?? ''} placeholder="No folder chosen" />
          ) : (
            <TextInput
              mono
              value={draft}
              placeholder="/Users/you/tolvaran-plim"
              onChange={(e) => setDraft(e.target.value)}
            />
          )}
          {inShell ? (
            <Button variant="secondary" iconStart={Folder} onClick={() => void choose()}>
              Choose folder
            </Button>
          ) : (
            <Button variant="secondary" disabled={saveDisabled} onClick={() => void saveReporting(draft)}>
              Save
            </Button>
          )}
        </div>
      </FieldRow>
      <div className="flex items-start justify-between gap-3">
        <p className="text-sm text-fg-faint">{NOTE}</p>
        {stored ? (
          <Button variant="ghost" size="sm" onClick={() => void saveReporting(null)}>
            Clear
          </Button>
        ) : null}
      </div>
      <p className={cn(MONO_LABEL, 'text-fg-faint')}>
        {storage.kind === 'shell-store' ? 'Kept in the app’s settings.json' : 'Kept in this browser’s local storage'}
      </p>
    </div>
  );
}
