import { useRouter, type LinkProps } from '@tanstack/react-router';
import { useEffect, useMemo, useRef, type FocusEvent, type MouseEvent } from 'react';

type FixedLinkProps = {
  href: string;
  onClick: (event: MouseEvent<HTMLAnchorElement>) => void;
  onMouseEnter: () => void;
  onFocus: (event: FocusEvent<HTMLAnchorElement>) => void;
  onMouseLeave: () => void;
  onBlur: () => void;
  onTouchStart: () => void;
};

/**
 * The props of a link to a fixed address (an absolute path, no search):
 * the router's own link hook, less its watch on the current address. That
 * hook re-renders its link whenever the address changes whether it becomes
 * current, a React commit of its own at the start of each navigation, before
 * the new screen is drawn; a link that judges "current" itself (the rail)
 * never reads it. Clicks navigate as the router's links do, modified or
 * other-button clicks are left to the browser, and pointing or focusing
 * preloads the address after the router's preload delay.
 */
export function useFixedLinkProps(options: LinkProps): FixedLinkProps {
  const router = useRouter();
  const key = JSON.stringify(options);
  // Judged by value: callers build the options afresh on each render.
  const dest = useMemo(() => options, [key]);
  const href = useMemo(() => {
    const next = router.buildLocation(dest as never);
    return router.history.createHref(next.publicHref) || '/';
  }, [router, dest]);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  return useMemo(() => {
    const preload = () => void router.preloadRoute(dest as never).catch(() => {});
    const cancel = () => {
      clearTimeout(timer.current);
      timer.current = undefined;
    };
    const intent = () => {
      if (router.options.defaultPreload !== 'intent' || timer.current !== undefined) return;
      timer.current = setTimeout(() => {
        timer.current = undefined;
        preload();
      }, router.options.defaultPreloadDelay ?? 0);
    };
    return {
      href,
      onClick: (event) => {
        if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey || event.ctrlKey || event.shiftKey) return;
        event.preventDefault();
        cancel();
        void router.navigate(dest as never);
      },
      onMouseEnter: intent,
      onFocus: intent,
      onMouseLeave: cancel,
      onBlur: cancel,
      onTouchStart: () => {
        if (router.options.defaultPreload === 'intent') preload();
      },
    };
  }, [router, dest, href]);
}
