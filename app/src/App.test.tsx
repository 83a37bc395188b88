import { describe, expect, it } from 'vitest';
import { render, screen } from '@testing-library/react';
import { App } from './App';

describe('App', () => {
  it('renders the product name and version', () => {
    render(<App />);
    expect(screen.getByText(/Tolvaran Plim 0\.8\.0/)).toBeTruthy();
  });
});
