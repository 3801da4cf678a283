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
  const peaks = useRef(createWaveformPeaks());

  useEffect(() => {
    const ctx = canvas.current?.getContext("2d");
    if (!ctx) return;
    if (!isPlaying) {
      drawVisualizer(ctx, String(style), null, width, height, false, Date.now());
      return;
    }
    let frame = 0;
    const tick = () => {
      drawVisualizer(ctx, String(style), getFrequencyData(), width, height, true, Date.now(), peaks.current);
      frame = requestAnimationFrame(tick);
    };
    frame = requestAnimationFrame(tick);
    return () => cancelAnimationFrame(frame);
  }, [isPlaying, style, width, height]);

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
