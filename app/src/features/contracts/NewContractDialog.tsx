// "New contract": a template first, then the fields that template asks for.
import { useEffect, useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { Button } from '@/components/ui/Button';
import { Dialog } from '@/components/ui/Dialog';
import { FieldRow } from '@/components/ui/field';
import { RadioGroup } from '@/components/ui/RadioGroup';
import { SegmentedControl } from '@/components/ui/SegmentedControl';
import { Select } from '@/components/ui/Select';
import { TextInput } from '@/components/ui/TextInput';
import { useSession } from '@/features/auth/session';
import { checkNewAgreement, contactPrefill, describeAgreementFailure, LANGUAGE_CONTROL_LABEL } from '@/features/agreements/model';
import { getBriefVersions, listProjects, textLimit } from '@/lib/data';
import { AGREEMENT_LANGUAGE_LABELS, AGREEMENT_LANGUAGES, createAgreementDraft, createContract, type AgreementLanguage } from '@/lib/data/agreements';
import { dataKeys } from '@/lib/data/keys';
import type { ProfileRow } from '@/lib/supabase';
import { CONTRACT_TEMPLATES, type ContractTemplate } from './model';

export interface NewContractDialogProps {
  open: boolean;
  onClose: () => void;
  onCreated: (agreementId: string) => void;
}

type Who = 'profile' | 'typed';

export function profilesFor(template: ContractTemplate, profiles: readonly ProfileRow[]): ProfileRow[] {
  if (template.counterpartyMode === 'partner_profile') return profiles.filter((p) => p.role === 'partner');
  if (template.counterpartyMode === 'staff_profile') return profiles.filter((p) => p.role !== 'partner');
  return [...profiles];
}

export function NewContractDialog({ open, onClose, onCreated }: NewContractDialogProps) {
  const { client } = useSession();
  const [template, setTemplate] = useState<ContractTemplate | null>(null);
  const [projectId, setProjectId] = useState('');
  const [title, setTitle] = useState('');
  const [who, setWho] = useState<Who>('typed');
  const [profileId, setProfileId] = useState('');
  const [name, setName] = useState('');
  const [contact, setContact] = useState('');
  const [language, setLanguage] = useState<AgreementLanguage>('he');
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);

  const service = template?.counterpartyMode === 'project';
  const projects = useQuery({ queryKey: dataKeys.projects.list(), queryFn: () => listProjects(client), enabled: open && service });
  const profiles = useQuery({ queryKey: dataKeys.profiles.list(), queryFn: () => client.db.listProfiles(), enabled: open && template !== null && !service });
  const briefs = useQuery({
    queryKey: dataKeys.briefs.versions(projectId),
    queryFn: () => getBriefVersions(client, projectId),
    enabled: open && service && projectId !== '',
  });

  // Once the project's briefs arrive, an empty contact takes the signed brief's channel.
  useEffect(() => {
    if (!briefs.data) return;
    const signed = briefs.data.find((brief) => brief.status === 'signed') ?? null;
    setContact((current) => (current === '' ? contactPrefill(signed) : current));
  }, [briefs.data]);

  const reset = () => {
    setTemplate(null);
    setProjectId('');
    setTitle('');
    setWho('typed');
    setProfileId('');
    setName('');
    setContact('');
    setLanguage('he');
    setFailure(null);
  };
  const close = () => {
    reset();
    onClose();
  };
  const pickTemplate = (key: string) => {
    const next = CONTRACT_TEMPLATES.find((t) => t.key === key) ?? null;
    reset();
    setTemplate(next);
    setTitle(next?.defaultTitle ?? '');
  };
  const pickProfile = (id: string) => {
    setProfileId(id);
    const profile = profiles.data?.find((p) => p.id === id);
    setName(profile?.display_name ?? '');
    setContact(profile?.email ?? '');
  };

  const ready =
    template !== null &&
    (service ? projectId !== '' && checkNewAgreement(contact).input !== null : title.trim() !== '' && name.trim() !== '' && contact.trim() !== '');

  const create = async () => {
    if (template === null) return;
    setFailure(null);
    setBusy(true);
    try {
      let row;
      if (service) {
        const project = projects.data?.find((p) => p.id === projectId);
        const checked = checkNewAgreement(contact, language).input;
        if (!project || !checked) {
          setFailure('Pick a project first.');
          return;
        }
        row = await createAgreementDraft(client, project, checked);
      } else {
        row = await createContract(client, {
          subjectKind: template.subjectKind,
          title: title.trim(),
          counterpartyName: name.trim(),
          counterpartyContact: contact.trim(),
          counterpartyProfileId: who === 'profile' && profileId !== '' ? profileId : null,
          counterpartyClientId: null,
          language,
        });
      }
      reset();
      onCreated(row.id);
    } catch (thrown) {
      setFailure(describeAgreementFailure(thrown).message);
    } finally {
      setBusy(false);
    }
  };

  const choices = template ? profilesFor(template, profiles.data ?? []) : [];
  return (
    <Dialog
      open={open}
      onClose={close}
      size="lg"
      // Held at the top rather than centred: the form grows as a kind is
      // chosen, and a centred box would move up under the pointer.
      className="mt-12 mb-auto"
      title="NEW CONTRACT"
      description="Pick what kind of contract this is — the rest of the form follows."
      footer={
        <>
          <Button variant="ghost" onClick={close}>
            Cancel
          </Button>
          <Button disabled={!ready || busy} loading={busy} onClick={() => void create()}>
            Create draft
          </Button>
        </>
      }
    >
      <div className="flex flex-col gap-4">
        <FieldRow id="contract-template" label="Kind of contract" kind="group">
          <RadioGroup
            options={CONTRACT_TEMPLATES.map((t) => ({ value: t.key, label: t.label, description: t.description }))}
            value={template?.key ?? ''}
            onValueChange={pickTemplate}
          />
        </FieldRow>
        {template && service && (
          <>
            <FieldRow id="contract-project" label="Project" hint="The client, prices and deadline come from it.">
              <Select
                placeholder="Choose a project"
                options={(projects.data ?? []).map((p) => ({ value: p.id, label: `${p.name} — ${p.client_name}` }))}
                value={projectId}
                onChange={(event) => {
                  setProjectId(event.target.value);
                  setContact('');
                }}
              />
            </FieldRow>
            <FieldRow id="contract-contact" label="Contact — phone or email" hint="Where the one-time signing code goes.">
              <TextInput value={contact} maxLength={textLimit('agreements', 'client_contact')} onChange={(event) => setContact(event.target.value)} />
            </FieldRow>
          </>
        )}
        {template && !service && (
          <>
            <FieldRow id="contract-title" label="Title" hint="The heading the signing page shows.">
              <TextInput value={title} maxLength={textLimit('agreements', 'project_name')} onChange={(event) => setTitle(event.target.value)} />
            </FieldRow>
            <FieldRow id="contract-who" label="Who is this with" kind="group">
              <SegmentedControl
                options={[
                  { value: 'profile', label: 'Existing profile' },
                  { value: 'typed', label: 'Type name and contact' },
                ]}
                value={who}
                onValueChange={(next) => {
                  setWho(next as Who);
                  if (next === 'typed') {
                    setProfileId('');
                    setName('');
                    setContact('');
                  }
                }}
              />
            </FieldRow>
            {who === 'profile' ? (
              <FieldRow id="contract-profile" label="Profile">
                <Select
                  placeholder="Choose a profile"
                  options={choices.map((p) => ({ value: p.id, label: p.display_name }))}
                  value={profileId}
                  onChange={(event) => pickProfile(event.target.value)}
                />
              </FieldRow>
            ) : (
              <FieldRow id="contract-name" label="Name">
                <TextInput value={name} maxLength={textLimit('agreements', 'client_name')} onChange={(event) => setName(event.target.value)} />
              </FieldRow>
            )}
            <FieldRow id="contract-contact" label="Contact — phone or email">
              <TextInput value={contact} maxLength={textLimit('agreements', 'client_contact')} onChange={(event) => setContact(event.target.value)} />
            </FieldRow>
          </>
        )}
        {template && (
          <FieldRow id="contract-language" label={LANGUAGE_CONTROL_LABEL} kind="group">
            <SegmentedControl
              options={AGREEMENT_LANGUAGES.map((value) => ({ value, label: AGREEMENT_LANGUAGE_LABELS[value] }))}
              value={language}
              onValueChange={(next) => setLanguage(next as AgreementLanguage)}
            />
          </FieldRow>
        )}
        {failure && (
          <p role="alert" className="rounded-md border border-danger-text/40 bg-danger-surface p-3 text-sm">
            {failure}
          </p>
        )}
      </div>
    </Dialog>
  );
}
