/** A findings table of words, as a long QA report holds one, within `chars`. */
export function findingsTable(chars: number): string {
  const rows = ['| ID | Severity | Title | Status | Reproduction | Evidence |', '|---|---|---|---|---|---|'];
  for (let i = 0, length = 120; length < chars - 300; i += 1) {
    const row =
      `| QA-${i} | ADVISORY | Checkout step ${i % 97} shows the wrong total after coupon ${i} | open | ` +
      `Open the cart, apply coupon ${i}, reload twice and compare the totals | screenshot-${i}.png, console log ${i} |`;
    rows.push(row);
    length += row.length + 1;
  }
  return rows.join('\n');
}
