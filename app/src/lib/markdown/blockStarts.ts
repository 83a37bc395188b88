// What opens a block at a given point of a line, as the renderer reads it.
// Shared by the passes of the markdown bound, so they agree on where one
// block ends and the next begins.

const isBlankChar = (c: number) => c === 32 || c === 9 || c === 13;
const isDigit = (c: number) => c >= 48 && c <= 57;

/**
 * Where the list marker at `at` ends ("-", "*", "+", or up to nine digits
 * and "." or ")", followed by a blank or the line's end), or -1 for none.
 */
export function listMarkerEnd(text: string, at: number, to: number): number {
  const c = text.charCodeAt(at);
  let end = at;
  if (c === 45 || c === 42 || c === 43) end += 1;
  else if (isDigit(c)) {
    while (end < to && end - at < 9 && isDigit(text.charCodeAt(end))) end += 1;
    const m = text.charCodeAt(end);
    if (end >= to || (m !== 46 && m !== 41)) return -1;
    end += 1;
  } else return -1;
  return end >= to || isBlankChar(text.charCodeAt(end)) ? end : -1;
}

/** Whether a heading, a code fence or a thematic break opens at `at`; each ends a paragraph or table and never continues one. */
export function opensHeadingFenceOrRule(text: string, at: number, to: number): boolean {
  if (at >= to) return false;
  const c = text.charCodeAt(at);
  const runOf = (mark: number) => {
    let k = at;
    while (k < to && text.charCodeAt(k) === mark) k += 1;
    return k - at;
  };
  if (c === 35) {
    const run = runOf(35);
    return run <= 6 && (at + run >= to || isBlankChar(text.charCodeAt(at + run)));
  }
  if (c === 96 || c === 126) {
    const run = runOf(c);
    if (run < 3) return false;
    // A backtick fence's info string holds no backtick.
    if (c === 96) for (let k = at + run; k < to; k += 1) if (text.charCodeAt(k) === 96) return false;
    return true;
  }
  if (c !== 45 && c !== 42 && c !== 95) return false;
  let count = 0;
  for (let k = at; k < to; k += 1) {
    const d = text.charCodeAt(k);
    if (d === c) count += 1;
    else if (!isBlankChar(d)) return false;
  }
  return count >= 3;
}
