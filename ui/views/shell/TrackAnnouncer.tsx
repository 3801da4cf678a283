/**
 * Tells screen readers about a new track: a polite live region that stays in
 * the page (a region added together with its text is not read) and holds one
 * line, which changes only when the title or the artist does. The listener
 * count and the other fields of each poll are left out, so a poll that brings
 * the same track says nothing. Before the first track it is empty: the station
 * name standing in for a title is no news. One per window.
 */
export function TrackAnnouncer({ title, artist }: { title: string | null; artist: string }) {
  const line = title ? `Now playing: ${title}${artist ? ` by ${artist}` : ""}` : "";
  return (
    <div class="sr-only" role="status" aria-live="polite" aria-atomic="true" data-testid="track-announcer">
      {line}
    </div>
  );
}
