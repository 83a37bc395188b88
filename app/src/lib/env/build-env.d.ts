// The build-time variables this module reads (Vite exposes only the BUILD_ prefix).
interface ImportMetaEnv {
  readonly BUILD_SUPABASE_URL?: string;
  readonly BUILD_SUPABASE_ANON_KEY?: string;
  readonly BUILD_EXPECTED_PROJECT_REF?: string;
  /** The studio's organisation on GitHub (the team screen's offboarding checklist). */
  readonly BUILD_GITHUB_ORG?: string;
  readonly BUILD_SIGNING_BASE_URL?: string;
}
