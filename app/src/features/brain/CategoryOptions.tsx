import type { DocCategoryRow } from '@/lib/supabase';

/** The categories as a select's choices, by slug, shown by label. */
export function CategoryOptions({ categories }: { categories: readonly DocCategoryRow[] }) {
  return (
    <>
      {categories.map((c) => (
        <option key={c.slug} value={c.slug}>
          {c.label}
        </option>
      ))}
    </>
  );
}
