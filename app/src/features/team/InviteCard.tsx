import { UserPlus } from 'lucide-react';
import { Panel } from '@/components/layout/Panel';
import { openExternal, SUPABASE_USERS_URL } from './links';

/** External links are buttons styled as links: the address leaves the app through the opener, never the web view. */
export function ExternalLink({ href, children }: { href: string; children: string }) {
  return (
    <a
      href={href}
      className="text-fg underline underline-offset-2"
      onClick={(e) => {
        e.preventDefault();
        void openExternal(href);
      }}
    >
      {children}
    </a>
  );
}

export function InviteCard() {
  return (
    <Panel
      tone="quiet"
      title={
        <span className="inline-flex items-center gap-2">
          <UserPlus aria-hidden size={14} />
          Inviting someone
        </span>
      }
    >
      <div className="flex max-w-[68ch] flex-col gap-2 text-fg-muted">
        <p>
          Accounts are made in the <ExternalLink href={SUPABASE_USERS_URL}>Supabase dashboard’s user list</ExternalLink> — two
          clicks there: <span className="text-fg">Add user</span>, then <span className="text-fg">Create new user</span> with their
          email. There is deliberately no signup inside the app.
        </p>
        <p>
          The moment the account exists, a profile appears in this list — inactive, and a Developer by default, so an invite grants
          nothing by itself. Set the real role, then switch them active; until you do, the row reads Inactive and they cannot sign in.
        </p>
      </div>
    </Panel>
  );
}
