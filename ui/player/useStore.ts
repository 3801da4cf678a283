import { useEffect, useReducer, useRef } from "preact/hooks";
import type { StoreApi } from "zustand/vanilla";

/**
 * Reads a slice of a vanilla store and re-renders when that slice changes
 * (compared with Object.is, so select plain fields or stable objects).
 */
export function useStore<S, T>(store: StoreApi<S>, selector: (state: S) => T): T {
  const [, rerender] = useReducer((n: number) => n + 1, 0);
  const value = selector(store.getState());
  const latest = useRef({ selector, value });
  latest.current = { selector, value };
  useEffect(() => {
    const check = (state: S): void => {
      if (!Object.is(latest.current.selector(state), latest.current.value)) rerender(0);
    };
    const unsubscribe = store.subscribe(check);
    check(store.getState()); // a change between render and subscription
    return unsubscribe;
  }, [store]);
  return value;
}
