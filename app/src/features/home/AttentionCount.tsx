import { useEffect } from 'react';
import type { AppRoleName } from '@/lib/supabase';
import { useNeedsAttention } from './useHomeData';

export interface AttentionCountProps {
  role: AppRoleName | null;
  onCount: (count: number) => void;
}

/**
 * Hands the hub's attention count to the frame and draws nothing. The frame
 * loads it as its own chunk, so the reads and rules behind the number stay
 * out of the script the sign-in screen needs.
 */
export function AttentionCount({ role, onCount }: AttentionCountProps) {
  const { count } = useNeedsAttention(role);
  useEffect(() => onCount(count), [count, onCount]);
  return null;
}
