// Ordinary reference documents a studio keeps in its repositories, shared by
// the markdown bound's tests and its benchmark.

/** An option reference: a tight list of `items` options, each with three code spans and a strong word. */
export const optionList = (items: number) =>
  Array.from({ length: items }, (_, i) => `- \`--flag-${i}\` (**required**): sets \`x${i}\` to \`y\`.\n`).join('');

/** A reference of `lines` lines of snake_case names in one paragraph, each with a code span, `__init__` and a strong word. */
export const snakeCaseReference = (lines: number) =>
  Array.from({ length: lines }, (_, i) => `Set \`MY_ENV_VAR_${i}\` or __init__ in my_module_${i}.py; see **notes**.\n`).join('');
