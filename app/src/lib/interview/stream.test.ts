// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { EMPTY_BRIEF_DATA, type BriefData } from '@/lib/brief';
import {
  EMPTY_TRANSCRIPT,
  TOOLS_STOPPED_DETAIL,
  appendCmTurn,
  findProposalBlock,
  mergeProposal,
  parseInterviewLine,
  proposedBySection,
  readProposal,
  readSectionMarker,
  reduceTranscript,
  sessionToolsRefusal,
  type InterviewEvent,
} from './stream';
import type { InterviewProcLine } from './wire';

const out = (text: string): InterviewProcLine => ({ seq: 0, stream: 'stdout', text });
const err = (text: string): InterviewProcLine => ({ seq: 0, stream: 'stderr', text });
const json = (value: unknown) => out(JSON.stringify(value));
const fence = (body: string) => '```tolvaran-brief-json\n' + body + '\n```';

describe('parseInterviewLine', () => {
  it.each<[string, InterviewProcLine, InterviewEvent]>([
    ['stderr text is noise, trimmed', err('  warming up \n'), { kind: 'noise', text: 'warming up' }],
    ['blank stderr is ignored', err('   '), { kind: 'ignored' }],
    ['stdout that is not JSON', out('not json {'), { kind: 'ignored' }],
    ['stdout JSON that is not an object', out('[1,2]'), { kind: 'ignored' }],
    [
      'init with tools and servers counted',
      json({ type: 'system', subtype: 'init', session_id: 's1', model: 'm', tools: ['Bash'], mcp_servers: [{}, {}] }),
      { kind: 'session', sessionId: 's1', model: 'm', toolCount: 1, mcpCount: 2 },
    ],
    [
      'init without lists or text members',
      json({ type: 'system', subtype: 'init', session_id: 7 }),
      { kind: 'session', sessionId: null, model: null, toolCount: 0, mcpCount: 0 },
    ],
    ['another system subtype', json({ type: 'system', subtype: 'compact' }), { kind: 'ignored' }],
    ['assistant content as text', json({ type: 'assistant', message: { content: 'Hello' } }), { kind: 'say', text: 'Hello' }],
    [
      'assistant text blocks joined with nothing, other blocks skipped',
      json({
        type: 'assistant',
        message: { content: [{ type: 'text', text: 'One ' }, { type: 'tool_use', text: 'x' }, { type: 'text', text: 'two' }] },
      }),
      { kind: 'say', text: 'One two' },
    ],
    ['blank assistant text', json({ type: 'assistant', message: { content: [{ type: 'text', text: ' \n' }] } }), { kind: 'ignored' }],
    ['assistant without a message', json({ type: 'assistant' }), { kind: 'ignored' }],
    ['a successful result', json({ type: 'result', subtype: 'success', result: 'ok' }), { kind: 'turnEnd', ok: true, errorText: null }],
    [
      'is_error fails the turn',
      json({ type: 'result', subtype: 'success', is_error: true, result: 'Overloaded.' }),
      { kind: 'turnEnd', ok: false, errorText: 'Overloaded.' },
    ],
    [
      'another subtype fails the turn',
      json({ type: 'result', subtype: 'error_max_turns' }),
      { kind: 'turnEnd', ok: false, errorText: null },
    ],
    ['the user echo', json({ type: 'user', message: { content: 'hi' } }), { kind: 'ignored' }],
  ])('%s', (_name, line, expected) => {
    expect(parseInterviewLine(line)).toEqual(expected);
  });
});

describe('section markers and the transcript', () => {
  it.each<[string, number | null]>([
    ['[section:1] Who is the client?', 1],
    ['[section:3] ... [section:10] last', 10],
    ['[section:11] not a marker', null],
    ['[section:0]', null],
    ['no marker', null],
  ])('%s reads %s', (said, section) => {
    expect(readSectionMarker(said)).toBe(section);
    // A fresh pattern each time: reading twice gives the same answer.
    expect(readSectionMarker(said)).toBe(section);
  });

  it('folds lines into turns, keeping the last section and the failure', () => {
    let state = reduceTranscript(EMPTY_TRANSCRIPT, { kind: 'session', sessionId: 's', model: null, toolCount: 0, mcpCount: 0 }, 'a');
    state = reduceTranscript(state, { kind: 'say', text: '[section:2]\n  Is there a deadline?' }, 't1');
    state = appendCmTurn(state, 'Yes, March.', 't2');
    state = reduceTranscript(state, { kind: 'say', text: '[section:10]' }, 't3');
    state = reduceTranscript(state, { kind: 'say', text: 'No marker here.' }, 't4');
    state = reduceTranscript(state, { kind: 'noise', text: 'x' }, 't5');
    expect(state.turns).toEqual([
      { role: 'claude', text: 'Is there a deadline?', at: 't1' },
      { role: 'cm', text: 'Yes, March.', at: 't2' },
      { role: 'claude', text: '', at: 't3' },
      { role: 'claude', text: 'No marker here.', at: 't4' },
    ]);
    expect(state.section).toBe(10);
    expect(state.sessionId).toBe('s');
    expect(state.toolCount).toBe(0);
    expect(reduceTranscript(state, { kind: 'turnEnd', ok: false, errorText: null }, 't6').error).toBe('The session failed.');
    expect(reduceTranscript(state, { kind: 'turnEnd', ok: true, errorText: null }, 't6')).toBe(state);
  });

  it('a session that reports tools or servers is refused', () => {
    const session = (toolCount: number, mcpCount: number): InterviewEvent => ({ kind: 'session', sessionId: null, model: null, toolCount, mcpCount });
    expect(sessionToolsRefusal(session(0, 0))).toBeNull();
    expect(sessionToolsRefusal(session(2, 0))).toBe(TOOLS_STOPPED_DETAIL);
    expect(sessionToolsRefusal(session(0, 1))).toBe(TOOLS_STOPPED_DETAIL);
    expect(sessionToolsRefusal({ kind: 'say', text: 'x' })).toBeNull();
  });
});

describe('reading the proposal', () => {
  it('the last of two blocks wins', () => {
    const said = `${fence('{"values":{}}')}\nthen\n${fence('{"values":{"client.approver":"Dana"}}')}`;
    expect(findProposalBlock(said)).toBe('{"values":{"client.approver":"Dana"}}\n');
    const read = readProposal(said);
    expect(read).toMatchObject({ found: true, ok: true, unknownIds: [] });
    if (read.found && read.ok) expect(read.data.values).toEqual({ 'client.approver': 'Dana' });
  });

  it('allows blanks after the info string and needs the exact fence', () => {
    expect(findProposalBlock('```tolvaran-brief-json  \r\n{}\n```')).toBe('{}\n');
    expect(findProposalBlock('```json\n{}\n```')).toBeNull();
    expect(readProposal('just talk')).toEqual({ found: false });
  });

  it.each<[string, string, string]>([
    ['not JSON', '{"values": }', 'The draft block is not valid JSON ('],
    ['not an object', '[1, 2]', 'The draft block is not a JSON object.'],
    ['a value of the wrong shape', '{"values":{"client.approver":42}}', "The draft block does not match the brief's shape (values.client.approver: "],
    ['a fourth asset status', '{"assets":{"assets.logo":{"status":"maybe"}}}', "The draft block does not match the brief's shape (assets.assets.logo"],
  ])('%s is refused with a sentence', (_name, body, start) => {
    const read = readProposal(fence(body));
    expect(read.found && !read.ok && read.detail.startsWith(start)).toBe(true);
    if (read.found && !read.ok && start.includes('shape')) expect(read.detail.endsWith('. Nothing has been changed.')).toBe(true);
    if (read.found && !read.ok && start.includes('JSON (')) expect(read.detail.endsWith('). Ask Claude to send it again.')).toBe(true);
  });

  it('values as a list reads as none; unknown ids are dropped and named, values first', () => {
    const read = readProposal(
      fence(
        JSON.stringify({
          values: ['client.approver'],
          assets: { 'assets.shoe': { status: 'attached' }, 'assets.logo': { status: 'attached' } },
          tbd: 'soon',
        }),
      ),
    );
    expect(read).toMatchObject({ found: true, ok: true, unknownIds: ['assets.shoe'] });
    if (read.found && read.ok) {
      expect(read.data.values).toEqual({});
      expect(read.data.assets).toEqual({ 'assets.logo': { status: 'attached' } });
      expect(read.data.tbd).toEqual([]);
      expect(read.lint.verdict).toBe('FAIL');
    }
    const both = readProposal(fence(JSON.stringify({ values: { 'client.nope': 'x', 'client.approver': 'Dana' }, assets: { 'assets.nope': { status: 'attached' } } })));
    expect(both).toMatchObject({ ok: true, unknownIds: ['client.nope', 'assets.nope'] });
  });
});

describe('merging the proposal', () => {
  const draft: BriefData = {
    ...EMPTY_BRIEF_DATA,
    values: { 'client.approver': 'Typed by me', 'client.what_the_business_does': '   ', 'audience.languages': [] },
    assets: { 'assets.logo': { status: 'build-without', cm_initials: 'RK' } },
    tbd: [{ item: 'Menu prices', owner: 'Dana', due_date: '2027-01-10', cm_initials: 'RK' }],
    flags: { ticketing: true },
  };
  const proposal: BriefData = {
    ...EMPTY_BRIEF_DATA,
    values: {
      'client.approver': 'From Claude',
      'client.what_the_business_does': 'A bakery.',
      'audience.languages': ['English'],
    },
    assets: { 'assets.logo': { status: 'attached' }, 'assets.favicon': { status: 'attached' } },
    tbd: [
      { item: '  MENU prices ', owner: 'X', due_date: '2027-01-01', cm_initials: 'AB' },
      { item: 'Opening hours', owner: 'Dana', due_date: '2027-01-05', cm_initials: 'RK' },
      { item: 'opening hours', owner: 'Dana', due_date: '2027-01-05', cm_initials: 'RK' },
      { item: '  ', owner: 'Dana', due_date: '2027-01-05', cm_initials: 'RK' },
    ],
  };
  const collisions = [
    { id: 'client.approver', section: 1, label: 'Who can say yes?' },
    { id: 'assets.logo', section: 6, label: expect.any(String) },
  ];

  it('keeps what was typed, fills blanks and empty lists, and appends new register items', () => {
    const merged = mergeProposal(draft, proposal);
    expect(merged.next.values).toEqual({
      'client.approver': 'Typed by me',
      'client.what_the_business_does': 'A bakery.',
      'audience.languages': ['English'],
    });
    expect(merged.next.assets).toEqual({ 'assets.logo': draft.assets['assets.logo'], 'assets.favicon': { status: 'attached' } });
    expect(merged.next.tbd.map((entry) => entry.item)).toEqual(['Menu prices', 'Opening hours']);
    expect(merged.next.flags).toBe(draft.flags);
    expect(merged.added).toEqual(['client.what_the_business_does', 'audience.languages', 'assets.favicon']);
    expect(merged.collisions).toEqual(collisions);
  });

  it('with overwrite replaces answered fields and still lists them', () => {
    const merged = mergeProposal(draft, proposal, { overwrite: true });
    expect(merged.next.values['client.approver']).toBe('From Claude');
    expect(merged.next.assets['assets.logo']).toEqual({ status: 'attached' });
    expect(merged.collisions).toEqual(collisions);
    expect(merged.added).toEqual(['client.what_the_business_does', 'audience.languages', 'assets.favicon']);
  });

  it('counts booleans and objects as answered', () => {
    const current: BriefData = { ...EMPTY_BRIEF_DATA, values: { 'client.existing_presence': { on: false } } };
    const merged = mergeProposal(current, { ...EMPTY_BRIEF_DATA, values: { 'client.existing_presence': { on: true, detail: 'x' } } });
    expect(merged.next.values['client.existing_presence']).toEqual({ on: false });
    expect(merged.collisions.map((c) => c.id)).toEqual(['client.existing_presence']);
  });

  it('groups the proposal by section, values then assets, unknown ids skipped', () => {
    const grouped = proposedBySection({
      ...EMPTY_BRIEF_DATA,
      values: { 'commercial.deadline_date': '2027-01-01', 'client.approver': 'x', 'client.nope': 'y', 'client.entity_name': { legal_name: 'a' } },
      assets: { 'assets.logo': { status: 'attached' } },
    });
    expect(grouped).toEqual([
      { section: 1, ids: ['client.approver', 'client.entity_name'] },
      { section: 2, ids: ['commercial.deadline_date'] },
      { section: 6, ids: ['assets.logo'] },
    ]);
  });
});
