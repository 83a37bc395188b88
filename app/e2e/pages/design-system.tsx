// A test-only page: a representative set of the component library, so the
// browser test can read what the style sheet really paints. Built by the
// browser test into its own folder; never part of the shipped build.
import { StrictMode, useState } from 'react';
import { createRoot } from 'react-dom/client';
import '@/styles/index.css';
import {
  Badge,
  Button,
  Card,
  Dialog,
  FieldRow,
  RadioGroup,
  StatusDot,
  Table,
  TextInput,
  ToastProvider,
} from '@/components/ui';
import { PageHeader, Panel } from '@/components/layout';

function Fixture() {
  const [open, setOpen] = useState(false);
  return (
    <main id="main" className="flex h-full flex-col gap-6 overflow-auto p-8">
      <PageHeader title="Design system" eyebrow="Fixture" actions={<Button variant="primary" data-testid="primary">Primary</Button>} />
      <Card data-testid="card">
        <span data-testid="muted-label" className="mono-label text-fg">
          Muted always
        </span>
        <Badge tone="ok">PASS</Badge>
        <StatusDot tone="warn" label="Waiting" showLabel />
      </Card>
      <Panel title="Fields" data-testid="panel">
        <FieldRow id="client-name" label="Client" hint="As on the contract.">
          <TextInput />
        </FieldRow>
        <RadioGroup
          locked
          defaultValue="week"
          options={[
            { value: 'week', label: 'Week' },
            { value: 'month', label: 'Month' },
          ]}
        />
      </Panel>
      <Table
        caption="Runs"
        columns={[{ key: 'name', header: 'Name', cell: (r: { name: string }) => r.name }]}
        rows={[{ name: 'first' }]}
        rowKey={(r) => r.name}
      />
      <Button data-testid="open-dialog" onClick={() => setOpen(true)}>
        Open dialog
      </Button>
      <Dialog
        open={open}
        onClose={() => setOpen(false)}
        title="Confirm"
        footer={
          <>
            <Button onClick={() => setOpen(false)}>Cancel</Button>
            <Button variant="danger">Delete</Button>
          </>
        }
      >
        <TextInput aria-label="Slug" />
      </Dialog>
    </main>
  );
}

const root = document.getElementById('root');
if (root) {
  createRoot(root).render(
    <StrictMode>
      <ToastProvider>
        <Fixture />
      </ToastProvider>
    </StrictMode>,
  );
}
