import { useLayoutEffect, useRef } from "preact/hooks";

// ---------------------------------------------------------------------------
// Keeping the keyboard focus where the listener left it. Chromium drops the
// focus onto the page's body when the focused control is disabled or taken
// out of the document; the next Tab then starts again at the top of the
// window, and a screen reader loses its place.
// ---------------------------------------------------------------------------

type ElementRef = { current: HTMLElement | null };

const focusIsLost = () => !document.activeElement || document.activeElement === document.body;

/**
 * A control disabled while it has the focus (a play button during a start)
 * takes the focus back when it is enabled again, unless the listener has put
 * it somewhere else meanwhile.
 */
export function useFocusBackWhenEnabled(control: ElementRef, disabled: boolean): void {
  const held = useRef(false);
  // A render runs before the document is patched: the control still has the focus here.
  if (disabled && control.current !== null && document.activeElement === control.current) held.current = true;
  useLayoutEffect(() => {
    if (disabled || !held.current) return;
    held.current = false;
    if (focusIsLost()) control.current?.focus({ preventScroll: true });
  }, [disabled]);
}

/**
 * For a part of the page whose contents a render can take away from under the
 * focus (a carousel losing slides, a dialog's panel going): when that removes
 * the focused element inside `box`, the focus goes to what `fallback` gives.
 */
export function useFocusKeptInside(box: ElementRef, fallback: () => HTMLElement | null | undefined): void {
  const held = useRef(false);
  held.current = box.current !== null && box.current.contains(document.activeElement);
  useLayoutEffect(() => {
    if (held.current && focusIsLost()) fallback()?.focus({ preventScroll: true });
  });
}
