// The knowledge base: the studio knowledge the owner writes in the app, in
// markdown, as rows of the backend — the writable half beside the Playbook.
import { demoState } from '@/lib/demo/state';
import type { DocCategoryRow, DocRow, TolvaranClient } from '@/lib/supabase';
import { recordDemoAudit as recordAudit } from './audit';

// Row interfaces carry no index signature; the audit writer reads them by column.
const recordDemoAudit = (...args: [Parameters<typeof recordAudit>[0], Parameters<typeof recordAudit>[1], string, string, object | null, object | null]) =>
  recordAudit(args[0], args[1], args[2], args[3], args[4] as Record<string, unknown> | null, args[5] as Record<string, unknown> | null);
import { DataRefusal } from './errors';
import { done, isBlank, isDemo, newUuid, nowIso, requireActor, requireRaw, requireStudioRole, row, settle } from './internal';
import { storedRowReader } from './studioRows';
import { requireChangedTextLimits, requireTextLimits } from './textLimits';

export interface DocCategoryInput {
  slug?: string;
  label?: string;
  description?: string | null;
  icon?: string | null;
  sort_order?: number;
}

export interface DocInput {
  title?: string;
  slug?: string;
  category?: string;
  content?: string;
  icon?: string | null;
  sort_order?: number;
  is_archived?: boolean;
}

const SLUG_MAX = 64;
const CATEGORY_SLUG = /^[a-z0-9_]{1,64}$/;
const DOC_SLUG = /^[a-z0-9]+(-[a-z0-9]+)*$/;

function slugWith(text: string, joiner: '-' | '_'): string {
  const joined = text
    .toLowerCase()
    .normalize('NFKD')
    // The decomposition's accents go with it, so "Crème" reads "creme".
    .replace(/[\u0300-\u036f]/g, '')
    .replace(/[^a-z0-9]+/g, joiner);
  const edges = new RegExp(`^\\${joiner}+|\\${joiner}+$`, 'g');
  return joined.replace(edges, '').slice(0, SLUG_MAX).replace(edges, '');
}

/** Lower case, decomposed, every run outside a–z and 0–9 a "-", at most 64 characters. */
export const docSlug = (title: string) => slugWith(title, '-');
/** The same with "_". */
export const categorySlug = (label: string) => slugWith(label, '_');

export const listDocCategories = (client: TolvaranClient) => client.db.listDocCategories();
export const listDocs = (client: TolvaranClient) => client.db.listDocs();
export const getDoc = (client: TolvaranClient, slug: string) => client.db.getDoc(slug);

export const liveDocs = (docs: readonly DocRow[]) => docs.filter((d) => !d.is_archived);
export const archivedDocs = (docs: readonly DocRow[]) => docs.filter((d) => d.is_archived);

export function docsByCategory(categories: readonly DocCategoryRow[], docs: readonly DocRow[]) {
  const live = liveDocs(docs);
  return categories.map((category) => ({ category, docs: live.filter((d) => d.category === category.slug) }));
}

function defined<T extends object>(input: T): Record<string, unknown> {
  return Object.fromEntries(Object.entries(input).filter(([, v]) => v !== undefined));
}

function fieldBlank(message: string): DataRefusal {
  return new DataRefusal('FIELD_BLANK', message);
}

export async function createDocCategory(client: TolvaranClient, input: DocCategoryInput & { label: string }): Promise<DocCategoryRow> {
  const actor = await requireActor(client);
  requireStudioRole(actor, 'doc_categories_insert', 'add a Brain category');
  if (isBlank(input.label)) throw fieldBlank('A category needs a label.');
  requireTextLimits('doc_categories', input);
  const slug = input.slug ?? categorySlug(input.label);
  if (!CATEGORY_SLUG.test(slug)) {
    throw new DataRefusal('SLUG_SHAPE', `“${slug}” is not a category slug. Lower case, digits and underscores.`, 'Build one with `categorySlug(label)`.');
  }
  const fields = { ...defined(input), slug, label: input.label.trim() };
  if (!isDemo(client)) return row<DocCategoryRow>(requireRaw(client).from('doc_categories').insert(fields as never).select().single());
  const rows = demoState().docCategories;
  if (rows.some((c) => c.slug === slug)) throw new DataRefusal('SLUG_TAKEN', `A category already uses the slug “${slug}”.`);
  const at = nowIso();
  const created = { description: null, icon: null, sort_order: 0, created_at: at, updated_at: at, ...fields } as DocCategoryRow;
  rows.push(created);
  recordDemoAudit(actor, 'insert', 'doc_categories', slug, null, created);
  return settle(created);
}

export async function updateDocCategory(client: TolvaranClient, slug: string, input: DocCategoryInput): Promise<DocCategoryRow> {
  const actor = await requireActor(client);
  requireStudioRole(actor, 'doc_categories_update', 'edit a Brain category');
  if (input.label !== undefined && isBlank(input.label)) throw fieldBlank('A category needs a label.');
  await requireChangedTextLimits('doc_categories', input, storedRowReader(client, 'doc_categories', () => demoState().docCategories, slug, 'slug'));
  const fields = defined(input);
  if (!isDemo(client)) {
    return row<DocCategoryRow>(requireRaw(client).from('doc_categories').update(fields as never).eq('slug', slug).select().single());
  }
  const rows = demoState().docCategories;
  const index = rows.findIndex((c) => c.slug === slug);
  if (index < 0) throw new DataRefusal('NOT_FOUND', `No Brain category with slug “${slug}”.`);
  const before = rows[index]!;
  const after = { ...before, ...fields, updated_at: nowIso() } as DocCategoryRow;
  rows[index] = after;
  recordDemoAudit(actor, 'update', 'doc_categories', slug, before, after);
  return settle(after);
}

export async function deleteDocCategory(client: TolvaranClient, slug: string): Promise<void> {
  const actor = await requireActor(client);
  requireStudioRole(actor, 'doc_categories_delete', 'delete a Brain category');
  // Archived documents count too: the foreign key restricts on every row.
  const held = (await listDocs(client)).filter((d) => d.category === slug).length;
  if (held > 0) {
    throw new DataRefusal(
      'CATEGORY_IN_USE',
      `“${slug}” still holds ${held} ${held === 1 ? 'document' : 'documents'}.`,
      'Move them to another category first. The FK is `on delete restrict`, so the database refuses this too.',
    );
  }
  if (!isDemo(client)) return done(requireRaw(client).from('doc_categories').delete().eq('slug', slug));
  const rows = demoState().docCategories;
  const index = rows.findIndex((c) => c.slug === slug);
  if (index < 0) throw new DataRefusal('NOT_FOUND', `No Brain category with slug “${slug}”.`);
  const [removed] = rows.splice(index, 1);
  recordDemoAudit(actor, 'delete', 'doc_categories', slug, removed!, null);
  return settle(undefined);
}

function checkDocSlug(slug: string): void {
  if (!DOC_SLUG.test(slug) || slug.length > SLUG_MAX) {
    throw new DataRefusal('SLUG_SHAPE', `“${slug}” is not a document slug. Lower case, digits and single hyphens.`, 'Build one with `docSlug(title)`.');
  }
}

export async function createDoc(client: TolvaranClient, input: DocInput & { title: string; category: string }): Promise<DocRow> {
  const actor = await requireActor(client);
  requireStudioRole(actor, 'docs_insert', 'write a Brain document');
  if (isBlank(input.title)) throw fieldBlank('A document needs a title.');
  requireTextLimits('docs', input);
  const slug = input.slug ?? docSlug(input.title);
  checkDocSlug(slug);
  const categories = await listDocCategories(client);
  if (!categories.some((c) => c.slug === input.category)) {
    throw new DataRefusal(
      'CATEGORY_MISSING',
      `There is no Brain category “${input.category}”.`,
      'Create the category first — `docs.category` is a foreign key, not free text.',
    );
  }
  const fields = { ...defined(input), slug, title: input.title.trim(), created_by: actor.userId };
  if (!isDemo(client)) return row<DocRow>(requireRaw(client).from('docs').insert(fields as never).select().single());
  const rows = demoState().docs;
  if (rows.some((d) => d.slug === slug)) throw new DataRefusal('SLUG_TAKEN', `A document already uses the slug “${slug}”.`);
  const at = nowIso();
  const created = { id: newUuid(), content: '', icon: null, sort_order: 0, is_archived: false, created_at: at, updated_at: at, ...fields } as DocRow;
  rows.push(created);
  recordDemoAudit(actor, 'insert', 'docs', created.id, null, created);
  return settle(created);
}

export async function updateDoc(client: TolvaranClient, id: string, input: DocInput): Promise<DocRow> {
  const actor = await requireActor(client);
  requireStudioRole(actor, 'docs_update', 'edit a Brain document');
  if (input.title !== undefined && isBlank(input.title)) throw fieldBlank('A document needs a title.');
  await requireChangedTextLimits('docs', input, storedRowReader(client, 'docs', () => demoState().docs, id));
  if (input.slug !== undefined) checkDocSlug(input.slug);
  const fields = defined(input);
  if (!isDemo(client)) return row<DocRow>(requireRaw(client).from('docs').update(fields as never).eq('id', id).select().single());
  const rows = demoState().docs;
  const index = rows.findIndex((d) => d.id === id);
  if (index < 0) throw new DataRefusal('NOT_FOUND', `No Brain document with id ${id}.`);
  const before = rows[index]!;
  const after = { ...before, ...fields, updated_at: nowIso() } as DocRow;
  rows[index] = after;
  // The audit writer leaves no row for an update that changes nothing.
  recordDemoAudit(actor, 'update', 'docs', id, before, after);
  return settle(after);
}

export const setDocArchived = (client: TolvaranClient, id: string, archived: boolean) => updateDoc(client, id, { is_archived: archived });

export async function deleteDoc(client: TolvaranClient, id: string): Promise<void> {
  const actor = await requireActor(client);
  requireStudioRole(actor, 'docs_delete', 'delete a Brain document');
  if (!isDemo(client)) return done(requireRaw(client).from('docs').delete().eq('id', id));
  const rows = demoState().docs;
  const index = rows.findIndex((d) => d.id === id);
  if (index < 0) throw new DataRefusal('NOT_FOUND', `No Brain document with id ${id}.`);
  const [removed] = rows.splice(index, 1);
  recordDemoAudit(actor, 'delete', 'docs', id, removed!, null);
  return settle(undefined);
}
