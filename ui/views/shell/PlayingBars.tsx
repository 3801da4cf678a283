interface Props {
  /** Number of bars, three or four. */
  count?: 3 | 4;
  /** Height of the box in px (16 unless a view says otherwise). */
  height?: number;
  /** Width of one bar in px. */
  barWidth?: number;
  class?: string;
}

/** The little equaliser shown while the stream plays. */
export function PlayingBars({ count = 4, height = 16, barWidth = 3, class: cls }: Props) {
  return (
    <div class={`playing-bars ${cls ?? ""}`} style={{ height: `${height}px` }} data-testid="playing-bars" aria-hidden="true">
      {Array.from({ length: count }, (_, i) => (
        <span key={i} style={{ width: `${barWidth}px` }} />
      ))}
    </div>
  );
}
