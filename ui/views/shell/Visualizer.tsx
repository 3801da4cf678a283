import { useEffect, useRef } from "preact/hooks";
import { createWaveformPeaks, drawVisualizer, getFrequencyData, useStore } from "../../player";
import { uiStore } from "../ui-store";

interface Props {
  width?: number;
  height?: number;
  isPlaying: boolean;
  /** Drawn left to right reversed (the player bar's right-hand one). */
  mirrored?: boolean;
  class?: string;
}

/**
 * The spectrum drawing surface, in the style chosen in Settings. It draws on
 * every display frame while the stream plays; stopped, the idle line does not
 * change, so it is drawn once and the loop rests.
 */
export function Visualizer({ width = 1000, height = 200, isPlaying, mirrored = false, class: cls }: Props) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const style = useStore(uiStore, (s) => s.visualizerStyle);
  // Under the sleep dialog's blurred backdrop the surface keeps its last
  // picture (see .main-layout--under-dialog in shell.css).
  const underDialog = useStore(uiStore, (s) => s.showSleepModal);
  const peaks = useRef(createWaveformPeaks());

  useEffect(() => {
    const element = canvas.current;
    const ctx = element?.getContext("2d");
    if (!element || !ctx) return;
    if (!isPlaying) {
      drawVisualizer(ctx, String(style), null, width, height, false, Date.now());
      return;
    }
    if (underDialog) return;
    let frame = 0;
    let running = false;
    const tick = () => {
      drawVisualizer(ctx, String(style), getFrequencyData(), width, height, true, Date.now(), peaks.current);
      frame = requestAnimationFrame(tick);
    };
    const start = () => {
      if (running) return;
      running = true;
      frame = requestAnimationFrame(tick);
    };
    const stop = () => {
      running = false;
      cancelAnimationFrame(frame);
    };
    // Scrolled out of sight, the surface draws nothing; its next frame in view
    // is a whole picture again, so nothing is lost by pausing.
    const observer =
      typeof IntersectionObserver === "undefined"
        ? null
        : new IntersectionObserver((entries) => (entries[entries.length - 1]?.isIntersecting ? start() : stop()));
    observer?.observe(element);
    start();
    return () => {
      observer?.disconnect();
      stop();
    };
  }, [isPlaying, underDialog, style, width, height]);

  return (
    <canvas
      ref={canvas}
      class={`visualizer ${mirrored ? "visualizer--mirrored" : ""} ${cls ?? ""}`}
      width={width}
      height={height}
      style={{ width: `${width}px`, height: `${height}px` }}
      data-testid="visualizer"
      data-playing={isPlaying ? "true" : "false"}
      aria-hidden="true"
    />
  );
}
