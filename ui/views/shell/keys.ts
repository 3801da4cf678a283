import { useLayoutEffect, useRef } from "preact/hooks";

// ---------------------------------------------------------------------------
// Keyboard: Space plays and pauses, M mutes (main window), Escape closes the
// open dialog. Plain keys only: with Ctrl, Alt, Meta or Shift they are the
// system's and the engine's, but for Ctrl+A outside a field.
// ---------------------------------------------------------------------------

// Controls where the keys type or pick a value.
const typingSelector =
  'textarea, select, [contenteditable]:not([contenteditable="false"]), input:not([type="range"]):not([type="checkbox"]):not([type="radio"]):not([type="button"]):not([type="submit"]):not([type="reset"])';

export interface PlayerKeyActions {
  togglePlay(): void;
  /** Left out where the window has no mute (the mini player). */
  toggleMute?(): void;
}

function plain(e: KeyboardEvent): boolean {
  return !e.ctrlKey && !e.altKey && !e.metaKey && !e.shiftKey && !e.isComposing && !e.defaultPrevented;
}

/** True while a closing dialog gives the focus back (see `useModalDialog`). */
let handingFocusBack = false;

function handFocusBack(el: HTMLElement): void {
  handingFocusBack = true;
  try {
    el.focus({ preventScroll: true });
  } finally {
    handingFocusBack = false;
  }
}

/**
 * Whether the focused element got its focus from a pointer. A control reached
 * with the keyboard keeps Space for itself, as keyboard users expect. A button
 * merely clicked keeps the focus too; Space then plays and pauses instead of
 * pressing that button again (the mini player button would open the window
 * once more, a tab would be chosen again).
 */
export function trackFocusOrigin(doc: Document = document): { byPointer(): boolean; stop(): void } {
  let pointerLast = false;
  let byPointer = false;
  // A closing dialog hands the focus back to the button that opened it; after
  // Escape that button keeps the origin of its own focus, not the key's.
  const origins = new WeakMap<EventTarget, boolean>();
  const onPointer = () => (pointerLast = true);
  const onKey = () => (pointerLast = false);
  const onFocus = (e: FocusEvent) => {
    // A dialog closed with the pointer leaves Space to the player in any case.
    byPointer = pointerLast || (handingFocusBack && e.target !== null && origins.get(e.target) === true);
    if (e.target) origins.set(e.target, byPointer);
  };
  doc.addEventListener("pointerdown", onPointer, true);
  doc.addEventListener("keydown", onKey, true);
  doc.addEventListener("focusin", onFocus, true);
  return {
    byPointer: () => byPointer,
    stop: () => {
      doc.removeEventListener("pointerdown", onPointer, true);
      doc.removeEventListener("keydown", onKey, true);
      doc.removeEventListener("focusin", onFocus, true);
    },
  };
}

/** Runs the player's key for this event, if it is one; tells whether it did. */
export function handlePlayerKey(e: KeyboardEvent, actions: PlayerKeyActions, focusByPointer: boolean, doc: Document = document): boolean {
  if (!plain(e)) return false;
  if (doc.querySelector('[aria-modal="true"]')) return false;
  const target = e.target instanceof Element ? e.target : null;
  if (target?.closest(typingSelector)) return false;
  if (e.key === " ") {
    const onControl = target !== null && target !== doc.body && target !== doc.documentElement;
    if (onControl && !focusByPointer) return false;
    e.preventDefault(); // no press of the focused button, no scrolling
    if (!e.repeat) actions.togglePlay();
    return true;
  }
  if ((e.key === "m" || e.key === "M") && actions.toggleMute) {
    if (!e.repeat) actions.toggleMute();
    return true;
  }
  return false;
}

/**
 * Ctrl+A (Cmd+A) selects all only where one types. Elsewhere the engine would
 * select every label, title and button of the window, as on a web page; a text
 * the listener wants (a title, the station's address) is still picked out
 * with the pointer.
 */
export function keepSelectAllInFields(e: KeyboardEvent): void {
  // The engine knows the key by its key code, as the A key of a US layout: on
  // a Russian layout the same key gives "ф" and still selects all.
  const keyA = e.key.toLowerCase() === "a" || e.keyCode === 65;
  if (!(e.ctrlKey || e.metaKey) || e.altKey || e.shiftKey || !keyA) return;
  const target = e.target instanceof Element ? e.target : null;
  if (!target?.closest(typingSelector)) e.preventDefault();
}

/** Space (and M, where given) for the window's player. */
export function usePlayerKeys(actions: PlayerKeyActions): void {
  // Layout effects: in place as soon as the view is, so no early key is lost.
  useLayoutEffect(() => {
    const focus = trackFocusOrigin();
    const onKey = (e: KeyboardEvent) => {
      keepSelectAllInFields(e);
      handlePlayerKey(e, actions, focus.byPointer());
    };
    document.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("keydown", onKey);
      focus.stop();
    };
  }, [actions]);
}

// ---------------------------------------------------------------------------
// Open dialogs, the latest opened on top (the update answer can open its
// dialog over the sleep-timer dialog). The dialog on top takes the keyboard:
// it has the focus when it opens, Tab stays inside it, one Escape closes it
// alone, and closing it gives the focus back to where it was. Without this,
// Tab walked the controls behind the backdrop and Space pressed them.
// ---------------------------------------------------------------------------

const focusableSelector =
  'button:not([disabled]), [href], input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

interface Modal {
  box: HTMLElement;
  /** Where the focus goes back to on close. */
  opener: HTMLElement | null;
  escape: { current: () => void };
}

const modalStack: Modal[] = [];

function focusables(box: HTMLElement): HTMLElement[] {
  return Array.from(box.querySelectorAll<HTMLElement>(focusableSelector)).filter((el) => el.getClientRects().length > 0);
}

function keepTabInside(e: KeyboardEvent, box: HTMLElement): void {
  if (e.ctrlKey || e.altKey || e.metaKey) return;
  const items = focusables(box);
  const active = document.activeElement;
  const inside = active instanceof HTMLElement && box.contains(active) && active !== box;
  if (items.length === 0) {
    e.preventDefault();
    box.focus();
    return;
  }
  const first = items[0];
  const last = items[items.length - 1];
  if (e.shiftKey && (!inside || active === first)) {
    e.preventDefault();
    last.focus();
  } else if (!e.shiftKey && (!inside || active === last)) {
    e.preventDefault();
    first.focus();
  }
}

function onDialogKey(e: KeyboardEvent): void {
  const top = modalStack[modalStack.length - 1];
  if (!top) return;
  if (e.key === "Escape" && plain(e)) {
    e.preventDefault();
    // A held Escape closes one dialog, not the one under it as well.
    if (!e.repeat) top.escape.current();
  } else if (e.key === "Tab") {
    keepTabInside(e, top.box);
  }
}

// A key held down as a dialog closes (Enter on one of its buttons) would go on
// repeating on the control that gets the focus back: the sleep dialog's opener
// would open it again. Repeats are dropped until that key is let go or another
// is pressed.
function dropHeldKeyRepeats(): void {
  const stop = () => {
    window.removeEventListener("keydown", drop, true);
    window.removeEventListener("keyup", stop, true);
  };
  const drop = (e: KeyboardEvent) => {
    if (!e.repeat) return stop();
    e.preventDefault();
    e.stopImmediatePropagation();
  };
  window.addEventListener("keydown", drop, true);
  window.addEventListener("keyup", stop, true);
}

/**
 * For a dialog's box (given `tabIndex={-1}`): focused when the dialog opens,
 * Tab kept inside it and Escape running `onEscape` while it is on top, the
 * focus handed back on close to the control that had it, if that is still there.
 */
export function useModalDialog(box: { current: HTMLElement | null }, onEscape: () => void): void {
  // Registered once per opening, so a dialog drawn again keeps its place on the stack.
  const escape = useRef(onEscape);
  escape.current = onEscape;
  useLayoutEffect(() => {
    const el = box.current;
    if (!el) return;
    const opener = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const self: Modal = { box: el, opener, escape };
    if (modalStack.length === 0) document.addEventListener("keydown", onDialogKey);
    modalStack.push(self);
    el.focus({ preventScroll: true });
    return () => {
      modalStack.splice(modalStack.indexOf(self), 1);
      if (modalStack.length === 0) document.removeEventListener("keydown", onDialogKey);
      // A dialog opened from inside this one returns the focus where this one would.
      for (const other of modalStack) if (other.opener && el.contains(other.opener)) other.opener = self.opener;
      const focusLeftWithDialog = !document.activeElement || document.activeElement === document.body || el.contains(document.activeElement);
      const back = modalStack[modalStack.length - 1]?.box ?? self.opener;
      if (focusLeftWithDialog && back?.isConnected) handFocusBack(back);
      dropHeldKeyRepeats();
    };
  }, []);
}
