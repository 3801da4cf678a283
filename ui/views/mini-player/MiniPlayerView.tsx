import { useEffect, useRef } from "preact/hooks";
import { GripHorizontal, LoaderCircle, Maximize2, Pause, Play, X } from "lucide-preact";
import { drawMiniBars, getBridge, miniBarsIdle, radioStore, useStore } from "../../player";
import { useFocusBackWhenEnabled } from "../shell/focus";
import { STATION_ICON } from "../shell/TitleBar";
import { TrackAnnouncer } from "../shell/TrackAnnouncer";
import { shownArtist, shownTitle } from "../shell/track";
import "./mini-player.css";

const MINI_W = 148;
const MINI_H = 26;

/**
 * The mini player's bars, fed by the spectra the main window relays. Stopped,
 * the idle line does not change: it is drawn once and no frame loop runs.
 */
function MiniVisualizer({ isPlaying }: { isPlaying: boolean }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    const ctx = canvas.current?.getContext("2d");
    if (!ctx) return;
    if (!isPlaying) {
      drawMiniBars(ctx, null, MINI_W, MINI_H, false);
      return;
    }
    let frame = 0;
    let idleShown = false;
    const tick = () => {
      const { frequencyData } = radioStore.getState();
      const idle = miniBarsIdle(frequencyData, true);
      // Until the first spectrum comes (or while it is silent) the idle line
      // stays as drawn, and the window sends the compositor nothing new.
      if (!idle || !idleShown) drawMiniBars(ctx, frequencyData, MINI_W, MINI_H, true);
      idleShown = idle;
      frame = requestAnimationFrame(tick);
    };
    frame = requestAnimationFrame(tick);
    return () => cancelAnimationFrame(frame);
  }, [isPlaying]);
  return <canvas ref={canvas} class="mini-vis" width={MINI_W} height={MINI_H} data-testid="mini-visualizer" aria-hidden="true" />;
}

// The host closes this window and brings the main one back; nothing to wait for.
const backToMain = () => void getBridge()?.closeMiniPlayer().catch(() => undefined);

export function MiniPlayerView() {
  const nowPlaying = useStore(radioStore, (s) => s.nowPlaying);
  const isPlaying = useStore(radioStore, (s) => s.isPlaying);
  const isLoading = useStore(radioStore, (s) => s.isLoading);
  const isBuffering = useStore(radioStore, (s) => s.isBuffering);
  const play = useRef<HTMLButtonElement>(null);
  useFocusBackWhenEnabled(play, isLoading);
  const art = nowPlaying?.artUrl ?? "";
  const busy = isLoading || isBuffering;
  const glyph = busy ? "loading" : isPlaying ? "pause" : "play";

  return (
    <div class="mini-panel" data-testid="mini-player">
      <TrackAnnouncer />
      <div class="mini-drag" data-drag-region data-testid="mini-drag">
        <GripHorizontal size={13} />
      </div>
      <div class="mini-body">
        <div class="mini-art" data-testid="mini-art">
          {art ? (
            <img class="mini-art-image" src={art} alt="" data-testid="mini-art-image" />
          ) : (
            <div class="mini-art-placeholder" data-testid="mini-art-placeholder">
              <img src={STATION_ICON} alt="" />
            </div>
          )}
        </div>
        <div class="mini-col">
          <div class="mini-top">
            <div class="mini-live">
              <span class="mini-live-dot" />
              <span class="mini-live-label">Live</span>
            </div>
            <div class="mini-title" data-testid="mini-title">
              <bdi>{shownTitle(nowPlaying)}</bdi>
            </div>
            <div class="mini-artist" data-testid="mini-artist">
              <bdi>{shownArtist(nowPlaying)}</bdi>
            </div>
          </div>
          <div class="mini-controls">
            <button
              ref={play}
              class={`mini-play ${isPlaying ? "mini-play--on" : ""}`}
              onClick={() => radioStore.getState().togglePlay()}
              disabled={isLoading}
              data-testid="mini-play"
              data-glyph={glyph}
              aria-label={isLoading ? "Connecting" : isPlaying ? "Pause" : "Play"}
              aria-busy={isLoading}
              aria-keyshortcuts="Space"
            >
              {busy ? <LoaderCircle size={13} class="animate-spin" /> : isPlaying ? <Pause size={13} /> : <Play size={13} class="mini-play-glyph" />}
            </button>
            <div class="mini-vis-wrap">
              <MiniVisualizer isPlaying={isPlaying} />
            </div>
            <div class="mini-buttons">
              <button class="mini-btn mini-btn--expand" title="Expand" aria-label="Expand" onClick={backToMain} data-testid="mini-expand">
                <Maximize2 size={14} />
              </button>
              <button class="mini-btn mini-btn--close" title="Close" aria-label="Close" onClick={backToMain} data-testid="mini-close">
                <X size={14} />
              </button>
            </div>
          </div>
        </div>
      </div>
    </div>
  );
}
