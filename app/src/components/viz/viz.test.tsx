import { describe, expect, it } from 'vitest';
import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { Bars, type BarSeries } from './Bars';
import { FunnelStrip, type FunnelStage } from './FunnelStrip';
import { Sparkline } from './Sparkline';

const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'].map((m) => `${m} 2026`);
const series = (key: string, values: number[], labels = MONTHS): BarSeries => ({
  key,
  name: key,
  points: values.map((value, i) => ({ label: labels[i]!, value })),
});

const focus = (el: HTMLElement) => act(() => fireEvent.focus(el));

describe('Bars', () => {
  it('labels the 1st, 4th, 7th and 12th of twelve months with two series, keeping empty slots', () => {
    const { container } = render(<Bars caption="Revenue" series={[series('Setup', MONTHS.map(() => 1)), series('Retainer', MONTHS.map(() => 2))]} />);
    const slots = [...container.querySelectorAll('[data-axis-slot]')];
    expect(slots).toHaveLength(12);
    expect(slots.map((s) => s.textContent)).toEqual(['Jan 2026', '', '', 'Apr 2026', '', '', 'Jul 2026', '', '', '', '', 'Dec 2026']);
    expect((container.querySelector('figure') as HTMLElement).style.getPropertyValue('--bar-slot')).toBe('30px');
  });

  it('names and tooltips each group with every series by default, and shows the tooltip on focus', () => {
    render(<Bars caption="Revenue" series={[series('Revenue', [1200, 50]), series('Burn', [300, 7000])]} />);
    const group = screen.getByRole('button', { name: 'Jan 2026: Revenue 1,200, Burn 300' });
    focus(group);
    expect(screen.getByRole('tooltip').textContent).toBe('Jan 2026 · Revenue 1,200 · Burn 300');
  });

  it('takes the caller’s names, tooltips and formatter, and lists every value in the hidden table', () => {
    render(
      <Bars
        caption="Revenue by month"
        series={[series('Setup', [10, 20]), series('Retainer', [1, 2])]}
        formatValue={(v) => `₪${v}`}
        ariaLabelFor={(i) => `month ${i}`}
        tooltipFor={(i) => `tip ${i}`}
        extraColumn={{ header: 'Total', valueFor: (i) => `sum ${i}` }}
      />,
    );
    focus(screen.getByRole('button', { name: 'month 1' }));
    expect(screen.getByRole('tooltip').textContent).toBe('tip 1');
    const table = screen.getByRole('table', { name: 'Revenue by month' });
    expect(within(table).getAllByRole('row').map((r) => r.textContent)).toEqual(['MonthSetupRetainerTotal', 'Jan 2026₪10₪1sum 0', 'Feb 2026₪20₪2sum 1']);
  });

  it('draws negative values as nothing against a scale of at least 1, colours series in palette order, and keeps a lone series without a legend', () => {
    const { container } = render(<Bars caption="c" height={88} series={[series('A', [-5, 0.5])]} />);
    const heights = [...container.querySelectorAll('rect')].map((r) => r.getAttribute('height'));
    expect(heights).toEqual(['0', '44']);
    expect(container.querySelector('ul')).toBeNull();
    const three = render(<Bars caption="d" series={[series('A', [1]), series('B', [1]), series('C', [1]), series('D', [1])]} />);
    const fills = [...three.container.querySelectorAll('rect')].map((r) => r.getAttribute('class')?.split(' ')[0]);
    expect(fills).toEqual(['fill-series-yellow', 'fill-series-terracotta', 'fill-series-slate', 'fill-series-slate']);
    expect(within(three.container.querySelector('ul')!).getAllByRole('listitem').map((li) => li.textContent)).toEqual(['A', 'B', 'C', 'D']);
  });

  it('says there is nothing to chart without categories', () => {
    render(<Bars caption="c" series={[]} />);
    expect(screen.getByText('Nothing to chart yet.')).toBeTruthy();
  });
});

describe('Sparkline', () => {
  const points = [
    { label: 'Jan 2026', value: 0 },
    { label: 'Feb 2026', value: 3000 },
    { label: 'Mar 2026', value: 4500 },
  ];

  it('makes every point a named button placed over the drawing, and summarises first to last', () => {
    render(<Sparkline caption="MRR" points={points} />);
    const buttons = screen.getAllByRole('button');
    expect(buttons.map((b) => b.getAttribute('aria-label'))).toEqual(['Jan 2026: 0', 'Feb 2026: 3,000', 'Mar 2026: 4,500']);
    const spots = buttons.map((b) => (b.closest('span.absolute') as HTMLElement).style);
    expect(spots.map((s) => s.left)).toEqual([`${(4 / 56) * 100}%`, '50%', `${(52 / 56) * 100}%`]);
    expect(spots[2]!.top).toBe(`${(6 / 64) * 100}%`);
    expect(screen.getByText(/Jan 2026 → Mar 2026:/).textContent).toBe('Jan 2026 → Mar 2026: 4,500');
    expect(within(screen.getByRole('table', { name: 'MRR' })).getAllByRole('row')).toHaveLength(4);
  });

  it('opens the end points’ tooltips to the side and the others above', () => {
    render(<Sparkline caption="MRR" points={points} tooltipFor={(i) => `t${i}`} />);
    const sides = screen.getAllByRole('button').map((b) => {
      focus(b);
      const tip = screen.getByRole('tooltip');
      const cls = tip.className;
      fireEvent.blur(b);
      return [tip.textContent, cls.includes('-translate-x-full') ? 'start' : cls.includes('-translate-y-full') ? 'top' : 'end'];
    });
    expect(sides).toEqual([
      ['t0', 'end'],
      ['t1', 'top'],
      ['t2', 'start'],
    ]);
  });

  it('says there is nothing to chart without points', () => {
    render(<Sparkline caption="MRR" points={[]} />);
    expect(screen.getByText('Nothing to chart yet.')).toBeTruthy();
  });
});

describe('FunnelStrip', () => {
  const stage = (key: string, count: number, pctOfFirst: number | null): FunnelStage => ({ stage: key, label: key[0]!.toUpperCase() + key.slice(1), count, pctOfFirst });

  it('draws each stage against the largest, with the share of the first and the step from the previous', () => {
    const stages = [stage('lead', 10, 100), stage('talks', 4, 40), stage('signed', 0, 0), stage('launched', 1, 10)];
    const { container } = render(<FunnelStrip caption="Funnel" stages={stages} />);
    expect([...container.querySelectorAll<HTMLElement>('[data-bar]')].map((b) => b.style.width)).toEqual(['100%', '40%', '0%', '10%']);
    const buttons = screen.getAllByRole('button');
    const tips = buttons.map((b) => {
      focus(b);
      const text = screen.getByRole('tooltip').textContent;
      fireEvent.blur(b);
      return text;
    });
    expect(tips).toEqual(['10 clients — the top of the funnel.', '4 clients · 40% from Lead', '0 clients · 0% from Talks', '1 client · — from Signed']);
    const rows = within(screen.getByRole('table', { name: 'Funnel' })).getAllByRole('row').map((r) => [...r.children].map((c) => c.textContent));
    expect(rows).toEqual([
      ['Stage', 'Count', '% of first stage', '% of previous stage'],
      ['Lead', '10', '100%', '—'],
      ['Talks', '4', '40%', '40%'],
      ['Signed', '0', '0%', '0%'],
      ['Launched', '1', '10%', '—'],
    ]);
  });

  it('prints a dash for every share when there are no leads', () => {
    render(<FunnelStrip caption="Funnel" stages={[stage('lead', 0, null), stage('signed', 2, null)]} />);
    expect(screen.getAllByRole('button').map((b) => b.textContent)).toEqual(['Lead0—', 'Signed2—']);
  });
});
