// The one thing the repository section remembers: which folder on this
// machine holds a project's clone, in the machine-local settings store.
import { getSettingsStorage } from '@/lib/settings';

export const bindingKey = (projectId: string) => `repo_path:${projectId}`;

export async function getBinding(projectId: string): Promise<string | null> {
  if (projectId === '') return null;
  const stored = await getSettingsStorage().get(bindingKey(projectId));
  if (stored == null || stored.trim() === '') return null;
  return stored;
}

/** A null or blank path removes the binding. */
export async function setBinding(projectId: string, path: string | null): Promise<void> {
  if (projectId === '') return;
  const storage = getSettingsStorage();
  if (path == null || path.trim() === '') await storage.remove(bindingKey(projectId));
  else await storage.set(bindingKey(projectId), path.trim());
}

export const clearBinding = (projectId: string) => setBinding(projectId, null);
