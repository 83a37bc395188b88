// The archived file at the end of a card. It is laid out only once its
// disclosure is opened: a closed one costs nothing, so one hostile archived
// file cannot slow the screen that lists it. A lane is narrow, so the file
// also opens in a wide reader that takes most of the window.
import { useState } from 'react';
import { Maximize2 } from 'lucide-react';
import { Button } from '@/components/ui/Button';
import { Dialog } from '@/components/ui/Dialog';
import { RawMarkdown } from './RawMarkdown';
import { ReaderPane } from './ReaderPane';
import { shortDate } from './tones';

export interface ArchivedFileProps {
  raw: string;
  /** What the file is, as the archive names it: "QA report run 3". */
  title: string;
  importedAt: string;
}

export function ArchivedFile({ raw, title, importedAt }: ArchivedFileProps) {
  const [open, setOpen] = useState(false);
  const [wide, setWide] = useState(false);
  // The wide reader lays the file out the first time it opens, and keeps it.
  const [wideDrawn, setWideDrawn] = useState(false);
  const imported = shortDate(importedAt);
  return (
    <>
      <details onToggle={(event) => setOpen(event.currentTarget.open)}>
        <summary className="cursor-pointer text-sm text-fg-muted">The archived file</summary>
        {open && (
          <>
            <Button
              size="sm"
              variant="ghost"
              iconStart={Maximize2}
              className="mt-1"
              onClick={() => {
                setWideDrawn(true);
                setWide(true);
              }}
            >
              Open in a wide reader
            </Button>
            <ReaderPane label="The archived file" className="mt-1 max-h-96">
              <RawMarkdown>{raw}</RawMarkdown>
            </ReaderPane>
          </>
        )}
      </details>
      {wideDrawn && (
        <Dialog
          open={wide}
          onClose={() => setWide(false)}
          title={title}
          description={imported === '' ? 'The archived file.' : `The archived file, imported ${imported}.`}
          className="h-[calc(100dvh-6rem)] max-w-6xl"
        >
          <ReaderPane label={`${title}, the archived file`} autoFocus className="h-full p-3">
            <RawMarkdown>{raw}</RawMarkdown>
          </ReaderPane>
        </Dialog>
      )}
    </>
  );
}
