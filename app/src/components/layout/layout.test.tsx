import { describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, renderHook, screen } from '@testing-library/react';
import {
  RouterProvider,
  createMemoryHistory,
  createRootRoute,
  createRouter,
} from '@tanstack/react-router';
import type { ReactNode } from 'react';
import { READ_FAILURE_FALLBACK, readFailureSentence, readGate, type ReadState } from './readGate';
import { PageHeader } from './PageHeader';
import { RecordEyebrow } from './RecordEyebrow';
import { Panel } from './Panel';
import { tabForSection, useSectionTabs, type SectionMap } from './sectionTabs';

const pending: ReadState = { isPending: true, isError: false, error: null };
const done: ReadState = { isPending: false, isError: false, error: null };
const failed = (message: unknown, refetch?: () => void): ReadState => ({
  isPending: false,
  isError: true,
  error: message,
  refetch,
});

function show(node: ReactNode) {
  return render(<>{node}</>);
}

describe('readGate', () => {
  it('error wins over pending, with the cause and a Retry that refetches every failed read', () => {
    const first = vi.fn();
    const second = vi.fn();
    const fine = vi.fn();
    show(
      readGate(
        [pending, failed(new Error('No row is yours to read.'), first), { ...done, refetch: fine }, failed(new Error('x'), second)],
        'Reading the client register…',
      ),
    );
    expect(screen.getByText('That could not be read')).not.toBeNull();
    expect(screen.getByText('No row is yours to read.')).not.toBeNull();
    expect(screen.queryByText('Reading the client register…')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Retry' }));
    expect(first).toHaveBeenCalledOnce();
    expect(second).toHaveBeenCalledOnce();
    expect(fine).not.toHaveBeenCalled();
  });

  it('offers no Retry when the failed read cannot be refetched', () => {
    show(readGate([failed(new Error('Gone.'))], 'Reading…'));
    expect(screen.queryByRole('button', { name: 'Retry' })).toBeNull();
  });

  it('shows the reading sentence while any read is pending', () => {
    show(readGate([done, pending], 'Reading the client register…'));
    expect(screen.getByText('Reading the client register…')).not.toBeNull();
  });

  it.each([
    ['every read has arrived', [done, done], {}],
    ['the reads are not enabled yet', [pending, pending], { enabled: false }],
  ])('answers null when %s', (_name, queries, options) => {
    expect(readGate(queries, 'Reading…', options)).toBeNull();
  });

  it.each([
    [new Error('The project is archived.'), 'The project is archived.'],
    [new Error('   '), READ_FAILURE_FALLBACK],
    ['a plain string', READ_FAILURE_FALLBACK],
    [undefined, READ_FAILURE_FALLBACK],
  ])('readFailureSentence(%j)', (cause, expected) => {
    expect(readFailureSentence(cause)).toBe(expected);
  });
});

async function renderRouted(node: ReactNode) {
  const root = createRootRoute({ component: () => <>{node}</> });
  const router = createRouter({ routeTree: root, history: createMemoryHistory({ initialEntries: ['/'] }) });
  render(<RouterProvider router={router} />);
  await screen.findByTestId('probe');
}

describe('RecordEyebrow', () => {
  it('links back and to a client or project only when there is a record to open', async () => {
    await renderRouted(
      <div data-testid="probe">
        <RecordEyebrow backTo="/pipeline" clientName="Harbour Bakery" projectName="Menu site" projectId="p-7" />
      </div>,
    );
    const probe = screen.getByTestId('probe');
    const links = [...probe.querySelectorAll('a')].map((a) => [a.textContent, a.getAttribute('href')]);
    expect(links).toEqual([
      ['pipeline', '/pipeline'],
      ['Menu site', '/projects/p-7'],
    ]);
    expect(screen.getByText('Harbour Bakery').tagName).toBe('SPAN');
    expect(probe.textContent).toBe('pipeline·Harbour Bakery·Menu site');
  });

  it('a client with an id is linked, and no parts leave an empty trail', async () => {
    await renderRouted(
      <div data-testid="probe">
        <RecordEyebrow clientName="Harbour Bakery" clientId="c-1" />
        <span data-testid="empty">
          <RecordEyebrow clientName="" />
        </span>
      </div>,
    );
    expect(screen.getByText('Harbour Bakery').closest('a')?.getAttribute('href')).toBe('/clients/c-1');
    expect(screen.getByTestId('empty').textContent).toBe('');
  });
});

describe('names in their own direction', () => {
  // Every name a person typed, linked or not, in the eyebrow and as a title.
  it.each([
    ['a linked client', <RecordEyebrow clientName="מאפיית הנמל" clientId="c-1" />],
    ['a client without a record', <RecordEyebrow clientName="מאפיית הנמל" />],
    ['a linked project', <RecordEyebrow projectName="מאפיית הנמל" projectId="p-1" />],
    ['a project without a record', <RecordEyebrow projectName="מאפיית הנמל" />],
    ['a page title', <PageHeader title="מאפיית הנמל" />],
  ])('%s is laid out with dir="auto"', async (_, node) => {
    await renderRouted(<div data-testid="probe">{node}</div>);
    expect(screen.getByText('מאפיית הנמל').getAttribute('dir')).toBe('auto');
  });
});

describe('section tabs', () => {
  const sections: SectionMap = { overview: ['advance', 'bounce'], qa: ['qa-run'] };

  it('tabForSection walks the tabs in order and knows no owner for an unlisted id', () => {
    expect(tabForSection(sections, 'qa-run')).toBe('qa');
    expect(tabForSection({ a: ['x'], b: ['x'] }, 'x')).toBe('a');
    expect(tabForSection(sections, 'danger-zone')).toBeNull();
  });

  it('a requested section selects its tab once and stays pending until cleared', () => {
    const { result, rerender } = renderHook(
      (props: { requested?: string | null }) =>
        useSectionTabs({ sections: { ...sections }, initial: 'overview', requestedSection: props.requested }),
      { initialProps: {} as { requested?: string | null } },
    );
    rerender({ requested: 'qa-run' });
    expect(result.current.value).toBe('qa');
    expect(result.current.pendingSection).toBe('qa-run');
    act(() => result.current.setValue('overview'));
    act(() => result.current.clearPending());
    // The same request again, without going back to none first, does nothing.
    rerender({ requested: 'qa-run' });
    expect(result.current.value).toBe('overview');
    expect(result.current.pendingSection).toBeNull();
    // showSection is the way to ask again.
    let owner: string | null = null;
    act(() => {
      owner = result.current.showSection('qa-run');
    });
    expect(owner).toBe('qa');
    expect(result.current.value).toBe('qa');
  });

  it('showSection of an id no tab owns marks it pending and changes no tab', () => {
    const { result } = renderHook(() => useSectionTabs({ sections, initial: 'overview' }));
    let owner: string | null = 'x';
    act(() => {
      owner = result.current.showSection('danger-zone');
    });
    expect(owner).toBeNull();
    expect(result.current.value).toBe('overview');
    expect(result.current.pendingSection).toBe('danger-zone');
  });

  it('a new record returns to the initial tab, and a deep link in the same commit wins', () => {
    const { result, rerender } = renderHook(
      (props: { record: string; requested?: string; initial?: string }) =>
        useSectionTabs({ sections, initial: props.initial ?? 'overview', requestedSection: props.requested, resetKey: props.record }),
      { initialProps: { record: 'p1' } as { record: string; requested?: string; initial?: string } },
    );
    act(() => result.current.setValue('qa'));
    // A change of initial alone does not reset.
    rerender({ record: 'p1', initial: 'qa' });
    act(() => result.current.setValue('overview'));
    rerender({ record: 'p1', initial: 'qa' });
    expect(result.current.value).toBe('overview');
    rerender({ record: 'p2', initial: 'overview' });
    act(() => result.current.setValue('qa'));
    rerender({ record: 'p3', initial: 'overview' });
    expect(result.current.value).toBe('overview');
    act(() => result.current.setValue('overview'));
    rerender({ record: 'p4', initial: 'overview', requested: 'qa-run' });
    expect(result.current.value).toBe('qa');
  });
});

describe('Panel', () => {
  it('draws no header for a meta alone', () => {
    render(<Panel meta="3">body</Panel>);
    expect(screen.queryByText('3')).toBeNull();
    expect(screen.getByText('body')).not.toBeNull();
  });

  it('shows its title as a heading at the given level, with the meta beside it', () => {
    render(
      <Panel title="Agreement" level={2} meta="v3">
        body
      </Panel>,
    );
    expect(screen.getByRole('heading', { level: 2, name: 'Agreement' })).not.toBeNull();
    expect(screen.getByText('v3')).not.toBeNull();
  });
});
