// Re-hashing a stored contract to show whether it still matches the hash
// frozen onto the agreement when it was sent.

/** The shape both `document_sha256` and `agreement_documents.sha256` hold. */
export const SHA256_HEX = /^[0-9a-f]{64}$/;

export async function sha256Hex(bytes: Uint8Array): Promise<string> {
  // A copy, so the digest never reads a buffer the caller goes on changing.
  const digest = await globalThis.crypto.subtle.digest('SHA-256', new Uint8Array(bytes));
  return [...new Uint8Array(digest)].map((byte) => byte.toString(16).padStart(2, '0')).join('');
}

export async function bytesMatchSha(bytes: Uint8Array, sha: string): Promise<boolean> {
  return (await sha256Hex(bytes)) === sha.trim().toLowerCase();
}
