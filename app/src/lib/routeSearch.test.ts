// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  auditSearch,
  clientsSearch,
  contractsSearch,
  libraryDocSearch,
  noSearch,
  parseSearch,
  pipelineSearch,
  projectSearch,
  settingsSearch,
  stringifySearch,
} from './routeSearch';

const UUID = '0f8fad5b-d9cb-469f-a165-70867728950e';

describe('search whitelists', () => {
  it.each<[string, (raw: Record<string, unknown>) => object, Record<string, unknown>, object]>([
    ['pipeline keeps new=project', pipelineSearch, { new: 'project' }, { new: 'project' }],
    ['pipeline drops new=client', pipelineSearch, { new: 'client' }, {}],
    ['pipeline drops any other key', pipelineSearch, { tab: 'x', new: 'project' }, { new: 'project' }],
    ['project keeps a focus', projectSearch, { focus: 'advance' }, { focus: 'advance' }],
    ['project drops focus=delete', projectSearch, { focus: 'delete', stage: '7' }, {}],
    ['clients keeps a section', clientsSearch, { focus: 'retainers' }, { focus: 'retainers' }],
    ['clients drops an unknown section', clientsSearch, { focus: 'invoices' }, {}],
    ['audit keeps all three', auditSearch, { table: 'projects', action: 'update', actor: UUID }, { table: 'projects', action: 'update', actor: UUID }],
    ['audit accepts an upper-case id', auditSearch, { actor: UUID.toUpperCase() }, { actor: UUID.toUpperCase() }],
    ['audit drops an upper-case table', auditSearch, { table: 'Projects', action: 'delete' }, { action: 'delete' }],
    ['audit drops a 64-character table', auditSearch, { table: 'a'.repeat(64) }, {}],
    ['audit keeps a 63-character table', auditSearch, { table: `_${'a'.repeat(62)}` }, { table: `_${'a'.repeat(62)}` }],
    ['audit drops action=merge', auditSearch, { table: 'clients', action: 'merge' }, { table: 'clients' }],
    ['audit keeps a seeded demo id', auditSearch, { actor: 'dem00000-0000-4000-8000-0000000000a2' }, { actor: 'dem00000-0000-4000-8000-0000000000a2' }],
    ['audit drops a demo-like id with an upper-case suffix', auditSearch, { actor: 'dem00000-0000-4000-8000-0000000000A2' }, {}],
    ['audit drops a 35-character actor', auditSearch, { actor: UUID.slice(1), action: 'insert' }, { action: 'insert' }],
    ['audit drops query text in a table', auditSearch, { table: 'projects;drop', actor: `${UUID.slice(0, 35)})` }, {}],
    ['audit drops a repeated key', auditSearch, { table: ['projects', 'clients'] }, {}],
    ['contracts keeps both', contractsSearch, { kind: 'employment', status: 'void' }, { kind: 'employment', status: 'void' }],
    ['contracts drops status=paid', contractsSearch, { kind: 'client', status: 'paid' }, { kind: 'client' }],
    ['settings keeps focus=updates', settingsSearch, { focus: 'updates' }, { focus: 'updates' }],
    ['settings drops anything else', settingsSearch, { focus: 'github', theme: 'dark' }, {}],
    ['library keeps a heading slug', libraryDocSearch, { h: 'gate-3-build' }, { h: 'gate-3-build' }],
    ['library keeps a non-Latin slug', libraryDocSearch, { h: 'überblick-2' }, { h: 'überblick-2' }],
    ['library drops an upper-case slug', libraryDocSearch, { h: 'Gate' }, {}],
    ['library drops a slug with markup', libraryDocSearch, { h: '<img src=x>' }, {}],
    ['library drops doubled or trailing hyphens', libraryDocSearch, { h: 'a--b' }, {}],
    ['library drops other keys', libraryDocSearch, { h: 'intro', q: 'x' }, { h: 'intro' }],
    ['routes without keys keep none', noSearch, { anything: 'x' }, {}],
  ])('%s', (_name, whitelist, raw, want) => {
    expect(whitelist(raw)).toEqual(want);
  });
});

describe('reading and writing the address', () => {
  it('keeps every value as text and a repeated key as a list', () => {
    expect(parseSearch('?h=2024&flag=true&q=%7B%7D&t=a&t=b')).toEqual({ h: '2024', flag: 'true', q: '{}', t: ['a', 'b'] });
    expect(parseSearch('')).toEqual({});
  });

  it('writes back what it reads', () => {
    expect(stringifySearch({ table: 'projects', h: '2024', skip: undefined })).toBe('?table=projects&h=2024');
    expect(stringifySearch({})).toBe('');
    expect(parseSearch(stringifySearch({ h: 'a b&c' }))).toEqual({ h: 'a b&c' });
  });
});
