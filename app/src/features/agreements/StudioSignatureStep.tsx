// The owner's countersignature: a drawing pad, the typed name and the mark
// it leaves once signed.
import { useEffect, useRef, useState, type PointerEvent } from 'react';
import { Button } from '@/components/ui/Button';
import { FieldRow } from '@/components/ui/field';
import { TextInput } from '@/components/ui/TextInput';
import { canvasSource, exportPngUnder } from '@/lib/agreement/signature';
import type { AgreementStudioSignatureRow, StudioSignatureInput } from '@/lib/data/agreements';
import { displayMoment, STUDIO_SIGNATURE_EMPTY, STUDIO_SIGNATURE_HINT, STUDIO_SIGNATURE_PENDING } from './model';

export function padPixelRatio(devicePixelRatio: number | undefined): number {
  const ratio = devicePixelRatio ?? 1;
  return Math.min(3, Math.max(1, Number.isFinite(ratio) ? ratio : 1));
}

export function StudioSignatureMark({ signature, signatureUrl }: { signature: AgreementStudioSignatureRow; signatureUrl: string | null }) {
  return (
    <div className="flex flex-col gap-2">
      <p className="text-sm">
        Signed for Tolvaran by {signature.signer_name} on {displayMoment(signature.signed_at)}.
      </p>
      {signatureUrl && <img src={signatureUrl} alt={`Signature of ${signature.signer_name}`} className="h-16 w-auto self-start rounded border border-line bg-white" />}
    </div>
  );
}

export function StudioSignaturePending() {
  return (
    <div className="flex flex-col gap-1">
      <p className="font-medium">Awaiting the owner’s signature</p>
      <p className="text-sm text-fg-muted">{STUDIO_SIGNATURE_PENDING}</p>
    </div>
  );
}

export interface StudioSignatureStepProps {
  signature: AgreementStudioSignatureRow | null;
  signatureUrl: string | null;
  namePrefill: string;
  busy: boolean;
  onSign: (input: StudioSignatureInput) => void;
}

export function StudioSignatureStep({ signature, signatureUrl, namePrefill, busy, onSign }: StudioSignatureStepProps) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const drawing = useRef(false);
  const [drawn, setDrawn] = useState(false);
  const [name, setName] = useState(signature?.signer_name ?? namePrefill);

  // The backing store follows the box at the device's pixel ratio.
  useEffect(() => {
    const el = canvas.current;
    if (!el) return;
    const ratio = padPixelRatio(globalThis.devicePixelRatio);
    const box = el.getBoundingClientRect();
    el.width = Math.max(1, Math.round((box.width || 480) * ratio));
    el.height = Math.max(1, Math.round((box.height || 160) * ratio));
    const ctx = el.getContext('2d');
    if (!ctx) return;
    ctx.scale(ratio, ratio);
    ctx.strokeStyle = '#000';
    ctx.lineWidth = 2.25;
    ctx.lineCap = 'round';
    ctx.lineJoin = 'round';
  }, []);

  const point = (event: PointerEvent<HTMLCanvasElement>) => {
    const box = event.currentTarget.getBoundingClientRect();
    return { x: event.clientX - box.left, y: event.clientY - box.top };
  };
  const down = (event: PointerEvent<HTMLCanvasElement>) => {
    drawing.current = true;
    event.currentTarget.setPointerCapture?.(event.pointerId);
    const ctx = event.currentTarget.getContext('2d');
    const { x, y } = point(event);
    ctx?.beginPath();
    ctx?.moveTo(x, y);
  };
  const move = (event: PointerEvent<HTMLCanvasElement>) => {
    if (!drawing.current) return;
    const ctx = event.currentTarget.getContext('2d');
    const { x, y } = point(event);
    ctx?.lineTo(x, y);
    ctx?.stroke();
    setDrawn(true);
  };
  const up = () => {
    drawing.current = false;
  };
  const clear = () => {
    const el = canvas.current;
    el?.getContext('2d')?.clearRect(0, 0, el.width, el.height);
    setDrawn(false);
  };
  const sign = () => {
    if (!canvas.current) return;
    onSign({ signerName: name.trim(), signaturePng: exportPngUnder(canvasSource(canvas.current)) });
  };

  return (
    <div className="flex flex-col gap-3">
      <p className="font-medium">{signature ? 'Signed for Tolvaran' : 'Not signed for Tolvaran'}</p>
      {signature ? <StudioSignatureMark signature={signature} signatureUrl={signatureUrl} /> : <p className="text-sm text-fg-muted">{STUDIO_SIGNATURE_EMPTY}</p>}
      <p className="text-sm text-fg-muted">{STUDIO_SIGNATURE_HINT}</p>
      <FieldRow id="studio-signer-name" label="Your full name, as it should appear">
        <TextInput value={name} onChange={(event) => setName(event.target.value)} maxLength={200} />
      </FieldRow>
      <canvas
        ref={canvas}
        aria-label="Signature pad"
        className="h-40 w-full touch-none rounded-md border border-line bg-white"
        onPointerDown={down}
        onPointerMove={move}
        onPointerUp={up}
        onPointerLeave={up}
      />
      <div className="flex gap-2">
        <Button onClick={sign} disabled={!drawn || name.trim() === '' || busy} loading={busy}>
          {signature ? 'Replace signature' : 'Sign as Tolvaran'}
        </Button>
        <Button variant="ghost" onClick={clear} disabled={busy}>
          Clear
        </Button>
      </div>
    </div>
  );
}
