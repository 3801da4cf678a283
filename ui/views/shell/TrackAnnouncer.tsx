import { radioStore, useStore, type NowPlayingInfo } from "../../player";
import { shownArtist, shownTitle } from "./track";

// Before the first track there is nothing to say: the station name standing
// in for a title is no news.
function announcement(nowPlaying: NowPlayingInfo | null): string {
  if (!nowPlaying) return "";
  return `Now playing: ${shownTitle(nowPlaying)} by ${shownArtist(nowPlaying)}`;
}

/**
 * Tells screen readers about a new track: a polite live region that stays in
 * the page (a region added together with its text is not read) and holds one
 * line, which changes only when the title or the artist does. The listener
 * count and the other fields of each poll are left out, so a poll that brings
 * the same track says nothing. One per window.
 */
export function TrackAnnouncer() {
  const line = useStore(radioStore, (s) => announcement(s.nowPlaying));
  return (
    <div class="sr-only" role="status" aria-live="polite" aria-atomic="true" data-testid="track-announcer">
      {line}
    </div>
  );
}
