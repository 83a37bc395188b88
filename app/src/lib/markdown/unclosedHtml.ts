// Inline HTML the renderer reads to the end of its paragraph when it is not
// closed: an HTML comment (`<!--` … `-->`), a processing instruction
// (`<?` … `?>`), a declaration (`<!` and a letter … `>`) and a CDATA section
// (`<![CDATA[` … `]]>`). Each one left open makes it read the rest of the
// paragraph again, and then it goes on after the `<` as if nothing had been
// there; a closed one is read once and skipped. Tags and autolinks stop at
// the next character they cannot hold, so they never cost more than a look.

const COMMENT = 0;
const INSTRUCTION = 1;
const DECLARATION = 2;
const CDATA = 3;

/** Where, after its `<`, each kind's closing mark may begin at the earliest. */
const CLOSE_FROM = [2, 2, 3, 9];

const pending = new Int32Array(4);
const firstPending = new Int32Array(4);

const isAsciiLetter = (c: number) => (c | 32) >= 97 && (c | 32) <= 122;

function openerAt(text: string, i: number, to: number): number {
  const next = i + 1 < to ? text.charCodeAt(i + 1) : -1;
  if (next === 63) return INSTRUCTION;
  if (next !== 33 || i + 2 >= to) return -1;
  const third = text.charCodeAt(i + 2);
  if (third === 45) return i + 3 < to && text.charCodeAt(i + 3) === 45 ? COMMENT : -1;
  if (third === 91) return i + 9 <= to && text.startsWith('[CDATA[', i + 2) ? CDATA : -1;
  return isAsciiLetter(third) ? DECLARATION : -1;
}

// Whether the `>` at `at` closes a construct of `kind` opened at `open`.
function closes(text: string, kind: number, open: number, at: number): boolean {
  const mark = kind === COMMENT ? 2 : kind === CDATA ? 2 : kind === INSTRUCTION ? 1 : 0;
  if (at - mark < open + CLOSE_FROM[kind]!) return false;
  if (kind === COMMENT) return text.charCodeAt(at - 1) === 45 && text.charCodeAt(at - 2) === 45;
  if (kind === CDATA) return text.charCodeAt(at - 1) === 93 && text.charCodeAt(at - 2) === 93;
  if (kind === INSTRUCTION) return text.charCodeAt(at - 1) === 63;
  return true;
}

/**
 * How many of these constructs open on text[from, to) without being closed
 * later on the same line. A close on a later line of the paragraph is not
 * looked for: the line may already belong to another block.
 */
export function unclosedHtmlOn(text: string, from: number, to: number): number {
  pending.fill(0);
  for (let i = from; i < to; i += 1) {
    const c = text.charCodeAt(i);
    if (c === 60) {
      const kind = openerAt(text, i, to);
      if (kind >= 0 && pending[kind]++ === 0) firstPending[kind] = i;
    } else if (c === 62) {
      // A close ends the first open one of its kind and all opened after it,
      // which lie inside what that one takes in.
      for (let k = 0; k < 4; k += 1) if (pending[k]! > 0 && closes(text, k, firstPending[k]!, i)) pending[k] = 0;
    }
  }
  return pending[0]! + pending[1]! + pending[2]! + pending[3]!;
}
