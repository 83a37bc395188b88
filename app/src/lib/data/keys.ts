// The one factory of query keys, and the invalidators a screen awaits after a
// data-layer write. Keys nest from general to specific so that invalidating a
// key also sweeps every cached query beginning with the same elements.

export type QueryKey = readonly unknown[];

/** Anything that can invalidate by key prefix; the query cache's client satisfies it. */
export interface QueryInvalidator {
  invalidateQueries(filters: { queryKey: QueryKey }): Promise<unknown>;
}

export interface ListFilter {
  readonly clientId?: string | null;
  readonly projectId?: string | null;
}

export interface AuditPageQuery {
  readonly table?: string | null;
  readonly action?: string | null;
  readonly actorId?: string | null;
  readonly before?: { readonly at?: string | null; readonly id?: string | null } | null;
}

export const dataKeys = {
  profiles: {
    all: () => ['profiles'] as const,
    list: () => ['profiles', 'list'] as const,
  },
  projects: {
    all: () => ['projects'] as const,
    list: () => ['projects', 'list'] as const,
    detail: (projectId: string) => ['projects', 'detail', projectId] as const,
    // Under the project's detail key, so every brief, evidence or stage write sweeps its predictions.
    gate: (projectId: string, toStage: number) => ['projects', 'detail', projectId, 'gate', toStage] as const,
  },
  briefs: {
    all: () => ['briefs'] as const,
    byProject: (projectId: string) => ['briefs', 'project', projectId] as const,
    versions: (projectId: string) => ['briefs', 'project', projectId, 'versions'] as const,
    draft: (projectId: string) => ['briefs', 'project', projectId, 'draft'] as const,
    signed: (projectId: string) => ['briefs', 'project', projectId, 'signed'] as const,
    amendments: (projectId: string) => ['briefs', 'project', projectId, 'amendments'] as const,
    detail: (briefId: string) => ['briefs', 'detail', briefId] as const,
    workspace: () => ['briefs', 'workspace'] as const,
  },
  assets: {
    all: () => ['assets'] as const,
    byBrief: (briefId: string) => ['assets', 'brief', briefId] as const,
  },
  evidence: {
    all: () => ['evidence'] as const,
    byProject: (projectId: string) => ['evidence', 'project', projectId] as const,
    internalTests: (projectId: string) => ['evidence', 'project', projectId, 'internal-tests'] as const,
    qaReports: (projectId: string) => ['evidence', 'project', projectId, 'qa-reports'] as const,
    releaseHandoffs: (projectId: string) => ['evidence', 'project', projectId, 'release-handoffs'] as const,
    workspaceQaReports: () => ['evidence', 'workspace', 'qa-reports'] as const,
  },
  stage: {
    all: () => ['stage'] as const,
    transitions: (projectId: string) => ['stage', 'transitions', projectId] as const,
    workspaceTransitions: () => ['stage', 'workspace', 'transitions'] as const,
  },
  spec: {
    all: () => ['spec'] as const,
    registry: () => ['spec', 'registry'] as const,
  },
  // A root of its own: the partner view's rows are not project rows, and a
  // staff sweep of projects must not touch them.
  partner: {
    all: () => ['partner'] as const,
    projects: () => ['partner', 'projects'] as const,
    options: () => ['partner', 'options'] as const,
  },
  metrics: {
    all: () => ['metrics'] as const,
    byProject: (projectId: string) => ['metrics', 'project', projectId] as const,
    workspace: () => ['metrics', 'workspace'] as const,
  },
  // Git state read through native commands: no workspace write sweeps it.
  repo: {
    all: () => ['repo'] as const,
    status: (projectId: string) => ['repo', 'status', projectId] as const,
    branches: (projectId: string) => ['repo', 'branches', projectId] as const,
    diff: (projectId: string, file: string, staged: boolean) => ['repo', 'diff', projectId, file, staged] as const,
  },
  clients: {
    all: () => ['clients'] as const,
    list: () => ['clients', 'list'] as const,
    detail: (clientId: string) => ['clients', 'detail', clientId] as const,
    payments: (clientId?: string) =>
      clientId === undefined ? (['clients', 'payments'] as const) : (['clients', 'payments', clientId] as const),
    interactions: (clientId?: string) =>
      clientId === undefined ? (['clients', 'interactions'] as const) : (['clients', 'interactions', clientId] as const),
    files: (clientId: string) => ['clients', 'files', clientId] as const,
  },
  // Keyed by the whole filter: the client filter and the project filter are different result sets.
  payments: {
    all: () => ['payments'] as const,
    list: (filter: ListFilter = {}) => ['payments', 'list', filter.clientId ?? null, filter.projectId ?? null] as const,
  },
  changeOrders: {
    all: () => ['change-orders'] as const,
    list: (filter: ListFilter = {}) =>
      ['change-orders', 'list', filter.clientId ?? null, filter.projectId ?? null] as const,
  },
  costs: {
    all: () => ['costs'] as const,
    list: () => ['costs', 'list'] as const,
    rates: () => ['costs', 'rates'] as const,
  },
  brain: {
    all: () => ['brain'] as const,
    categories: () => ['brain', 'categories'] as const,
    docs: () => ['brain', 'docs'] as const,
    doc: (slug: string) => ['brain', 'docs', slug] as const,
  },
  reference: {
    all: () => ['reference'] as const,
    tiers: () => ['reference', 'tiers'] as const,
    addOns: () => ['reference', 'add-ons'] as const,
    terms: () => ['reference', 'terms'] as const,
    techStack: () => ['reference', 'tech-stack'] as const,
  },
  // A keyset page means something only with the cursor that produced it.
  audit: {
    all: () => ['audit'] as const,
    page: (query: AuditPageQuery = {}) =>
      [
        'audit',
        'page',
        query.table ?? null,
        query.action ?? null,
        query.actorId ?? null,
        query.before?.at ?? null,
        query.before?.id ?? null,
      ] as const,
  },
  agreements: {
    all: () => ['agreements'] as const,
    byProject: (projectId: string) => ['agreements', 'project', projectId] as const,
    signatureImage: (signatureId: string) => ['agreements', 'signature-image', signatureId] as const,
    document: (agreementId: string) => ['agreements', 'document', agreementId] as const,
    documentBytes: (agreementId: string) => ['agreements', 'document-bytes', agreementId] as const,
    contracts: (subjectKind?: string | null) => ['agreements', 'contracts', subjectKind ?? null] as const,
    forCounterparty: (profileId: string) => ['agreements', 'counterparty', profileId] as const,
    studioSigned: () => ['agreements', 'studio-signed-ids'] as const,
    // Sorted, so every screen asking about the same contracts shares one entry.
    studioSignedIds: (agreementIds: readonly string[]) => ['agreements', 'studio-signed-ids', [...agreementIds].sort()] as const,
  },
} as const;

// Started together; resolves when all have finished, rejects as soon as one rejects.
async function sweep(qc: QueryInvalidator, keys: readonly QueryKey[]): Promise<void> {
  await Promise.all(keys.map((queryKey) => qc.invalidateQueries({ queryKey })));
}

const k = dataKeys;

export const invalidateProjects = (qc: QueryInvalidator) => sweep(qc, [k.projects.all()]);

// Projects and profiles are audited in live mode, so their writes sweep the audit log too.
export const invalidateProject = (qc: QueryInvalidator, projectId: string) =>
  sweep(qc, [k.projects.list(), k.projects.detail(projectId), k.audit.all()]);

// A brief chip shows on the pipeline card, hence the project's detail key; the
// workspace listing feeds the economics roll-up.
export const invalidateBriefs = (qc: QueryInvalidator, projectId: string) =>
  sweep(qc, [k.briefs.byProject(projectId), k.briefs.workspace(), k.projects.detail(projectId)]);

export const invalidateBrief = (qc: QueryInvalidator, ids: { projectId: string; briefId: string }) =>
  sweep(qc, [
    k.briefs.byProject(ids.projectId),
    k.briefs.workspace(),
    k.briefs.detail(ids.briefId),
    k.assets.byBrief(ids.briefId),
    k.projects.detail(ids.projectId),
  ]);

export const invalidateAssets = (qc: QueryInvalidator, briefId: string) => sweep(qc, [k.assets.byBrief(briefId)]);

// The workspace QA listing is the economics screen's read of rework.
export const invalidateEvidence = (qc: QueryInvalidator, projectId: string) =>
  sweep(qc, [k.evidence.byProject(projectId), k.evidence.workspaceQaReports(), k.projects.detail(projectId)]);

// The workspace transitions are the hub's read; left stale, the hub and its badge would contradict the board.
export const invalidateStage = (qc: QueryInvalidator, projectId: string) =>
  sweep(qc, [
    k.stage.transitions(projectId),
    k.stage.workspaceTransitions(),
    k.projects.detail(projectId),
    k.projects.list(),
    k.audit.all(),
  ]);

export const invalidateSpecRegistry = (qc: QueryInvalidator) => sweep(qc, [k.spec.all()]);

// Reassigning a referral moves a row between partners' portals.
export const invalidateCommercialTerms = (qc: QueryInvalidator, projectId: string) =>
  sweep(qc, [k.projects.detail(projectId), k.projects.list(), k.partner.all(), k.audit.all()]);

// The partner picker is derived from the profile directory, so a role change to or from partner moves it.
export const invalidateProfiles = (qc: QueryInvalidator) =>
  sweep(qc, [k.profiles.all(), k.partner.options(), k.audit.all()]);

export const invalidateAgreements = (qc: QueryInvalidator, projectId?: string) =>
  projectId === undefined
    ? sweep(qc, [k.agreements.all()])
    : sweep(qc, [k.agreements.byProject(projectId), k.agreements.contracts(), k.agreements.studioSigned()]);

export const invalidateContracts = (qc: QueryInvalidator) => sweep(qc, [k.agreements.all()]);

export const invalidateAgreementDocument = (qc: QueryInvalidator, agreementId: string) =>
  sweep(qc, [k.agreements.document(agreementId), k.agreements.documentBytes(agreementId)]);

// Diffs are re-read when a file is next selected.
export const invalidateRepo = (qc: QueryInvalidator, projectId: string) =>
  sweep(qc, [k.repo.status(projectId), k.repo.branches(projectId)]);

export const invalidateSessionMetrics = (qc: QueryInvalidator, projectId: string) =>
  sweep(qc, [k.metrics.byProject(projectId), k.metrics.workspace()]);

// A deletion sweeps every root a deleted project's rows could sit under;
// payments and change orders name projects, and the client screens roll them up.
export const invalidateAfterDeletion = (qc: QueryInvalidator) =>
  sweep(qc, [
    k.projects.all(),
    k.clients.all(),
    k.payments.all(),
    k.changeOrders.all(),
    k.briefs.all(),
    k.assets.all(),
    k.evidence.all(),
    k.stage.all(),
    k.metrics.all(),
    k.partner.all(),
    k.agreements.all(),
    k.repo.all(),
    k.audit.all(),
  ]);

// Every studio-table write also sweeps the audit log: the backend's audit trigger has written a row.
export const invalidateClients = (qc: QueryInvalidator) => sweep(qc, [k.clients.all(), k.audit.all()]);

export const invalidateClient = (qc: QueryInvalidator, clientId: string) =>
  sweep(qc, [
    k.clients.detail(clientId),
    k.clients.list(),
    k.clients.payments(),
    k.clients.interactions(),
    k.projects.list(),
    k.audit.all(),
  ]);

export const invalidateRetainers = (qc: QueryInvalidator) => sweep(qc, [k.clients.all(), k.audit.all()]);

export const invalidateCosts = (qc: QueryInvalidator) => sweep(qc, [k.costs.all(), k.audit.all()]);

export const invalidateBrain = (qc: QueryInvalidator) => sweep(qc, [k.brain.all(), k.audit.all()]);

export const invalidateReference = (qc: QueryInvalidator) => sweep(qc, [k.reference.all(), k.audit.all()]);

export const invalidatePayments = (qc: QueryInvalidator) =>
  sweep(qc, [k.payments.all(), k.clients.all(), k.projects.list(), k.audit.all()]);

export const invalidateChangeOrders = (qc: QueryInvalidator) =>
  sweep(qc, [k.changeOrders.all(), k.payments.all(), k.clients.all(), k.audit.all()]);

export const invalidateProjectClientLink = (qc: QueryInvalidator, projectId: string) =>
  sweep(qc, [k.projects.detail(projectId), k.projects.list(), k.clients.all(), k.payments.all(), k.audit.all()]);
