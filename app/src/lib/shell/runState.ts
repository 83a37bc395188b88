// A native streamed run's state as the status commands report it.
export type StreamedRunStateWire =
  | { readonly kind: 'running' }
  | { readonly kind: 'exited'; readonly code: number }
  | { readonly kind: 'aborted'; readonly reason: 'abort' | 'timeout' }
  | { readonly kind: 'failed'; readonly code: string; readonly message: string };
