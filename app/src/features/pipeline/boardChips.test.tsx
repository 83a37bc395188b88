import { screen, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import { createDemoClient, resetDemoStore } from '@/lib/demo';
import { mountApp } from '@/test/mountApp';

beforeEach(() => resetDemoStore());

describe('the board agreement chips', () => {
  it('shows each project the chip of its newest client contract, countersigned or not', async () => {
    const client = createDemoClient();
    mountApp('/pipeline', client);
    await waitFor(() => expect(screen.getAllByTitle(/^Client agreement — /).length).toBe(2));
    const chips = screen.getAllByTitle(/^Client agreement — /).map((chip) => chip.textContent);
    expect(chips.sort()).toEqual(['sent', 'signed']);
  });

  it('draws no agreement chips for a developer', async () => {
    const client = createDemoClient();
    client.demo.setActingRole('dev');
    mountApp('/pipeline', client);
    await screen.findAllByText(/Kettle & Crumb/);
    expect(screen.queryAllByTitle(/^Client agreement — /)).toEqual([]);
  });
});
