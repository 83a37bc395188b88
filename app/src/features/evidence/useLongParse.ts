import { useEffect, useMemo, useState } from 'react';
import { parseEvidence, type EvidenceKind, type EvidenceParse, type ParseResult } from '@/lib/evidence';
import { LARGE_TEXT_CHARS, readEvidenceText } from './largeText';

/**
 * The text's parse as `kind`: at once for a short text; a long one is parsed
 * away from the page and is null until that parse is done.
 */
export function useLongParse(kind: EvidenceKind, text: string): ParseResult<EvidenceParse> | null {
  const short = text.length < LARGE_TEXT_CHARS;
  const now = useMemo(() => (short ? parseEvidence(kind, text) : null), [short, kind, text]);
  const [later, setLater] = useState<{ kind: EvidenceKind; text: string; parsed: ParseResult<EvidenceParse> } | null>(null);
  useEffect(() => {
    if (short) return;
    let current = true;
    void readEvidenceText({ text, name: null, guess: false, parseAs: { kind, chosen: true } }).then((answer) => {
      if (current && answer.parsed) setLater({ kind, text, parsed: answer.parsed });
    });
    return () => {
      current = false;
    };
  }, [short, kind, text]);
  if (short) return now;
  return later && later.kind === kind && later.text === text ? later.parsed : null;
}
