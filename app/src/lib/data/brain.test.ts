// @vitest-environment node
import { beforeEach, describe, expect, it } from 'vitest';
import { createDemoClient, demoState, resetDemoStore } from '@/lib/demo';
import {
  categorySlug,
  createDoc,
  createDocCategory,
  deleteDocCategory,
  docSlug,
  docsByCategory,
  setDocArchived,
  updateDoc,
} from './brain';

const client = createDemoClient();
beforeEach(() => resetDemoStore());
const docAudits = () => demoState().auditLog.filter((r) => r.table_name === 'docs');

describe('slugs', () => {
  it.each([
    ['Onboarding a new client', 'onboarding-a-new-client', 'onboarding_a_new_client'],
    ['  Café — Crème Brûlée!  ', 'cafe-creme-brulee', 'cafe_creme_brulee'],
    ['עברית בלבד', '', ''],
    ['x'.repeat(70), 'x'.repeat(64), 'x'.repeat(64)],
    [`${'a'.repeat(63)} b`, 'a'.repeat(63), 'a'.repeat(63)],
  ])('%j', (text, doc, category) => {
    expect(docSlug(text)).toBe(doc);
    expect(categorySlug(text)).toBe(category);
  });
});

describe('knowledge-base writes', () => {
  it('refuses a title that gives no slug, unless a slug is given', async () => {
    const category = demoState().docCategories[0]!.slug;
    await expect(createDoc(client, { title: 'עברית', category })).rejects.toMatchObject({
      refusal: 'SLUG_SHAPE',
      message: '“” is not a document slug. Lower case, digits and single hyphens.',
    });
    await expect(createDoc(client, { title: 'עברית', slug: 'hebrew-notes', category })).resolves.toMatchObject({ slug: 'hebrew-notes' });
  });

  it.each([
    ['a blank title', { title: ' ', category: 'x' }, 'FIELD_BLANK'],
    ['an unknown category', { title: 'New', category: 'nowhere' }, 'CATEGORY_MISSING'],
    ['a double hyphen', { title: 'New', slug: 'a--b', category: 'x' }, 'SLUG_SHAPE'],
  ])('refuses %s', async (_, input, refusal) => {
    await expect(createDoc(client, input)).rejects.toMatchObject({ refusal });
  });

  it('refuses a taken slug and a shapeless category slug', async () => {
    const [doc] = demoState().docs;
    await expect(createDoc(client, { title: doc!.title, slug: doc!.slug, category: doc!.category })).rejects.toMatchObject({ refusal: 'SLUG_TAKEN' });
    await expect(createDocCategory(client, { label: 'Ops', slug: 'Ops!' })).rejects.toMatchObject({ refusal: 'SLUG_SHAPE' });
    await expect(createDocCategory(client, { label: 'New Area' })).resolves.toMatchObject({ slug: 'new_area', label: 'New Area' });
  });

  it('counts archived documents against deleting a category', async () => {
    const archived = demoState().docs.find((d) => d.is_archived)!;
    for (const d of demoState().docs.filter((d) => d.category === archived.category && !d.is_archived)) {
      await updateDoc(client, d.id, { category: demoState().docCategories.find((c) => c.slug !== archived.category)!.slug });
    }
    expect(docsByCategory(demoState().docCategories, demoState().docs).find((g) => g.category.slug === archived.category)!.docs).toEqual([]);
    await expect(deleteDocCategory(client, archived.category)).rejects.toMatchObject({
      refusal: 'CATEGORY_IN_USE',
      message: `“${archived.category}” still holds 1 document.`,
    });
  });

  it('leaves no audit row for an update that changes nothing', async () => {
    const doc = demoState().docs[0]!;
    const before = docAudits().length;
    await updateDoc(client, doc.id, { content: doc.content });
    expect(docAudits()).toHaveLength(before);
    await setDocArchived(client, doc.id, !doc.is_archived);
    expect(docAudits()).toHaveLength(before + 1);
  });

  it('leaves writes to the owner', async () => {
    client.demo.setActingRole('cm');
    await expect(updateDoc(client, demoState().docs[0]!.id, { content: 'x' })).rejects.toMatchObject({
      refusal: 'ROLE',
      message: "A cm may not edit a Brain document — the studio's own records belong to owner.",
    });
  });
});
