import { render } from "preact";
import { useLayoutEffect } from "preact/hooks";
import { isMiniPlayer, productName, radioStore, startMainWindow, startMiniWindow, useStore } from "./player";
import { MiniPlayerView } from "./views/mini-player/MiniPlayerView";
import { usePlayerKeys, type PlayerKeyActions } from "./views/shell/keys";
import { hideFailedPictures } from "./views/shell/pictures";
import { MainLayout } from "./views/shell/MainLayout";
import { uiStore } from "./views/ui-store";
import "./views/tokens.css";

// ---- theme ----

/**
 * Puts exactly one theme class on the document's root element. Any earlier
 * "theme-" class goes too, so an odd stored value leaves nothing behind.
 */
function applyTheme(theme: string): void {
  const root = document.documentElement;
  const stale = [...root.classList].filter((c) => c.startsWith("theme-"));
  root.classList.remove("theme-dark", "theme-light", ...stale);
  try {
    root.classList.add(`theme-${theme}`);
  } catch {
    // A stored value with a space is no class name; the base (dark) tokens apply.
  }
}

// ---- root ----

// Like the play buttons, which are disabled while a start is under way.
const togglePlay = () => {
  if (!radioStore.getState().isLoading) radioStore.getState().togglePlay();
};
const mainKeys: PlayerKeyActions = { togglePlay, toggleMute: () => radioStore.getState().toggleMute() };
const miniKeys: PlayerKeyActions = { togglePlay };

function Root({ mini }: { mini: boolean }) {
  const theme = useStore(uiStore, (s) => s.theme);
  useLayoutEffect(() => applyTheme(String(theme)), [theme]);
  usePlayerKeys(mini ? miniKeys : mainKeys);
  return mini ? <MiniPlayerView /> : <MainLayout />;
}

function start(): void {
  const mini = isMiniPlayer();
  applyTheme(String(uiStore.getState().theme));
  document.documentElement.classList.toggle("mini-page", mini);
  // The name screen readers give the page: the mini window's own title, as the host sets it.
  if (mini) document.title = `${productName} — Mini Player`;
  hideFailedPictures();
  render(<Root mini={mini} />, document.getElementById("root")!);

  // The player core starts after the first drawing: the main window loads the
  // station configuration, starts the engine and serves the mini player; the
  // mini window only listens and asks for the state. A timer rather than an
  // animation frame, because a window started hidden gets no frames.
  setTimeout(() => {
    const teardown = mini ? startMiniWindow() : startMainWindow();
    addEventListener("pagehide", teardown, { once: true });
  }, 0);
}

// The player is always a window's own page. Framed by some other page (one of
// the station's embedded pages, say), it draws nothing and starts nothing, so
// its buttons cannot be clicked on that page's behalf to change the stored
// preferences, and no second engine plays.
if (window.top === window.self) start();
