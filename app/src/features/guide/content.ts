// The quickstart compiled into the app: it renders with no backend, no
// network and no repository. The full guide is docs/13 of the Plim.
import { BookOpen, FolderGit2, LogIn } from 'lucide-react';
import type { ComponentType } from 'react';

export type GuideGroupId = 'quickstart';

export interface GuideSection {
  readonly id: string;
  readonly title: string;
  readonly blurb: string;
  readonly group: GuideGroupId;
  readonly icon: ComponentType<{ size?: number | string; className?: string }>;
  /** Markdown that opens on prose: the page supplies the title. */
  readonly body: string;
}

export interface GuideGroup {
  readonly id: GuideGroupId;
  readonly label: string;
  readonly blurb: string;
  readonly sectionIds: readonly string[];
}

export const GUIDE_GROUPS: readonly GuideGroup[] = [
  {
    id: 'quickstart',
    label: 'Quickstart',
    blurb: 'What this window is, signing in, and the one path that unlocks the rest.',
    sectionIds: ['welcome', 'sign-in', 'connect-repo'],
  },
];

const WELCOME = `> The app is a face, never a dependency. Close it and every build still runs unchanged.

Tolvaran Plim is the studio's command center: one window on every client build as it moves through the seven stages of the pipeline, from the brief to the retrospective. It reads and writes the same records the team already keeps — briefs, evidence, repositories, agreements, money — and shows what is due, what is blocked and why.

| Screen | What it is for |
|---|---|
| [Pipeline](/pipeline) | every active build as a card on its stage; a build moves from its own project screen, where Advance asks the stage's gate and, where the pipeline allows a bounce, Send back returns it a stage |
| [Briefs](/briefs) | the register of briefs, and the builder where the Client Manager writes and signs them |
| [Evidence](/evidence) | the internal tests, QA reports and release handoffs each build has filed |
| [Playbook](/library) | the studio's handbook, read from the Plim repo or from the copy bundled with the app |

Settings is at the bottom of the rail on the left. It holds your appearance, the session, updates and, under Developer, the path to your tolvaran-plim clone — the one setting that lets the Playbook read your team's live commit instead of the bundled copy.

## Demo mode

When the app runs without a backend configured, it opens in demo mode, and a **demo** chip sits in the top bar. Everything works against a set of sample clients, projects and briefs held in memory: you can advance builds, write briefs and import evidence, and nothing leaves this window. A reload starts the sample data afresh. Use it to learn the screens, or to show the pipeline to someone without touching real records.

## Read next

[Signing in](/guide/sign-in) — what your account carries, and what signing out does.`;

const SIGN_IN = `Your account is the studio account you were invited with. Sign in with its e-mail address; the app keeps you signed in on this machine until you sign out.

## What an account carries

Every account carries one role: owner, Client Manager, developer, QA, Release Manager, contractor or partner. The role decides which screens you see in the rail and which buttons are enabled. A control you may not use is shown disabled with the reason, rather than hidden, so you know who to ask. The database enforces the same line whatever the screen offers: the app only predicts what it will accept.

If your role is wrong for the work you do, ask the owner to change it. It takes effect the next time the app checks your profile, without signing in again.

## Sessions

Signing out is in Settings, under Session. It ends the session on this machine only: any other machine you are signed in on stays signed in. If a machine is lost, ask the owner to deactivate the account; a deactivated account is signed out everywhere at its next check.

## Working without a backend

With no backend configured, the app starts in demo mode and signs you in as a sample owner, with a role switch in the top bar so you can see each role's view. Nothing you do there is saved. See [What this app is](/guide/welcome) for what demo mode is for.

## Read next

[Connecting a repo (optional)](/guide/connect-repo) — reading the Playbook from your own clone.`;

const CONNECT_REPO = `The Playbook works out of the box: it reads the handbook's docs from a copy bundled with this build. Connect your clone of tolvaran-plim and it reads the whole repository — docs, skills, lessons and templates — at the commit your clone is on.

## Steps

1. Clone the repository, if you have not already: \`git clone\` the studio's tolvaran-plim repo into a folder of your choice.
2. Open [Settings](/settings), go to Developer, and set the repo path to that folder. The app checks the folder and grants itself read access to it and nothing else.
3. That is all. Open the [Playbook](/library): the line at the top of its rail names your branch and commit.

## Staying current

The app never pulls for you. Run \`git pull\` in the clone from a terminal as you normally would; when you come back to the app window it re-reads the clone, and the Playbook shows what was merged.

## If the folder is refused

The app checks that the folder really is a clone of the Plim: it looks for the git folder, the README, the start-here doc, the brief template and the docs, skills and lessons folders. If any is missing, the Playbook says which ones, so you can tell whether you picked the wrong folder or a clone that is too old. Clearing the path in Settings returns the Playbook to the bundled copy.`;

export const GUIDE_CONTENT: readonly GuideSection[] = [
  { id: 'sign-in', title: 'Signing in', blurb: 'What your account carries, sessions, and working without a backend.', group: 'quickstart', icon: LogIn, body: SIGN_IN },
  { id: 'welcome', title: 'What this app is', blurb: 'The four screens you will use most, and where the settings live.', group: 'quickstart', icon: BookOpen, body: WELCOME },
  {
    id: 'connect-repo',
    title: 'Connecting a repo (optional)',
    blurb: 'Read the Playbook from your own tolvaran-plim clone.',
    group: 'quickstart',
    icon: FolderGit2,
    body: CONNECT_REPO,
  },
];
