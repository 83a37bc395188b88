import { useState } from 'react';
import { Button } from '@/components/ui/Button';
import { Dialog } from '@/components/ui/Dialog';
import { FieldRow } from '@/components/ui/field';
import { NumberField } from '@/components/ui/NumberField';
import { AGREEMENT_TTL_DAYS } from '@/lib/data/agreements';

export interface SendAgreementDialogProps {
  open: boolean;
  clientName: string;
  clientContact: string;
  busy: boolean;
  onCancel: () => void;
  onConfirm: (days: number) => void;
}

const validDays = (days: number | null): days is number =>
  days !== null && Number.isInteger(days) && days >= AGREEMENT_TTL_DAYS.min && days <= AGREEMENT_TTL_DAYS.max;

export function SendAgreementDialog({ open, clientName, clientContact, busy, onCancel, onConfirm }: SendAgreementDialogProps) {
  const [days, setDays] = useState<number | null>(AGREEMENT_TTL_DAYS.default);
  const close = () => {
    setDays(AGREEMENT_TTL_DAYS.default);
    onCancel();
  };
  return (
    <Dialog
      open={open}
      onClose={close}
      title="SEND FOR SIGNING"
      description={`${clientName} gets one link; the one-time code goes to ${clientContact}.`}
      footer={
        <>
          <Button variant="ghost" onClick={close}>
            Cancel
          </Button>
          <Button disabled={!validDays(days) || busy} loading={busy} onClick={() => validDays(days) && onConfirm(days)}>
            Send
          </Button>
        </>
      }
    >
      <FieldRow
        id="agreement-ttl"
        label="Link lifetime, days"
        hint={`${AGREEMENT_TTL_DAYS.min} to ${AGREEMENT_TTL_DAYS.max}. Rotating the link later restarts the clock.`}
      >
        <NumberField
          integer
          min={AGREEMENT_TTL_DAYS.min}
          max={AGREEMENT_TTL_DAYS.max}
          defaultValue={AGREEMENT_TTL_DAYS.default}
          onValueChange={setDays}
        />
      </FieldRow>
    </Dialog>
  );
}
