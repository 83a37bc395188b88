import { createContext, useContext, type ReactNode } from 'react';
import type { TolvaranClient } from '@/lib/supabase';

/** Which brief the bytes belong to, for every §6 row below the provider. */
export interface BriefAssetTarget {
  readonly briefId: string;
  readonly client: TolvaranClient;
}

const BriefAssetContext = createContext<BriefAssetTarget | null>(null);

export function BriefAssetProvider({ briefId, client, children }: BriefAssetTarget & { children: ReactNode }) {
  return <BriefAssetContext.Provider value={{ briefId, client }}>{children}</BriefAssetContext.Provider>;
}

/** Nothing when no provider stands above. */
export function useBriefAssetTarget(): BriefAssetTarget | null {
  return useContext(BriefAssetContext);
}
