import type { LucideIcon } from 'lucide-react';
import {
  ArrowUpRight,
  BookMarked,
  Brain,
  Building2,
  ClipboardCheck,
  Coins,
  Columns3,
  Compass,
  File,
  FilePlus,
  FileSignature,
  FileText,
  FolderPlus,
  GitBranch,
  Handshake,
  History,
  House,
  LibraryBig,
  NotebookPen,
  Receipt,
  RefreshCw,
  Settings,
  TrendingUp,
  Undo2,
  User,
  Users,
} from 'lucide-react';
import type { CommandIcon } from './model';

// Commands name their icon; the glyph is looked up only when a row is drawn,
// so a command stays plain data.
export const COMMAND_ICONS: Readonly<Record<CommandIcon, LucideIcon>> = {
  branch: GitBranch,
  file: File,
  'file-text': FileText,
  'file-plus': FilePlus,
  'folder-plus': FolderPlus,
  'clipboard-check': ClipboardCheck,
  history: History,
  'arrow-up-right': ArrowUpRight,
  undo: Undo2,
  handshake: Handshake,
  house: House,
  columns: Columns3,
  building: Building2,
  coins: Coins,
  receipt: Receipt,
  'trending-up': TrendingUp,
  'file-signature': FileSignature,
  users: Users,
  user: User,
  library: LibraryBig,
  compass: Compass,
  brain: Brain,
  'book-marked': BookMarked,
  notebook: NotebookPen,
  settings: Settings,
  refresh: RefreshCw,
};

const NAME_OF = new Map<LucideIcon, CommandIcon>(
  (Object.entries(COMMAND_ICONS) as [CommandIcon, LucideIcon][]).map(([name, glyph]) => [glyph, name]),
);

/** The name of a rail row's glyph, so a "Go to" command shows the rail's own icon. */
export function navIconName(glyph: LucideIcon): CommandIcon {
  return NAME_OF.get(glyph) ?? 'compass';
}
