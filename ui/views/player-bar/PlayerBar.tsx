import { LoaderCircle, Pause, Play, Radio, Users, Volume1, Volume2, VolumeX } from "lucide-preact";
import { useRef } from "preact/hooks";
import { radioStore, useStore } from "../../player";
import { useFocusBackWhenEnabled } from "../shell/focus";
import { PlayingBars } from "../shell/PlayingBars";
import { TrackAnnouncer } from "../shell/TrackAnnouncer";
import { shownArtist, shownTitle } from "../shell/track";
import { Visualizer } from "../shell/Visualizer";
import "./player-bar.css";

/** Which speaker the volume button shows. */
export function speakerGlyph(volume: number, isMuted: boolean): "muted" | "low" | "high" {
  if (isMuted || volume === 0) return "muted";
  return volume < 0.5 ? "low" : "high";
}

function Track() {
  const nowPlaying = useStore(radioStore, (s) => s.nowPlaying);
  const isPlaying = useStore(radioStore, (s) => s.isPlaying);
  const art = nowPlaying?.artUrl ?? "";
  return (
    <div class="pb-track">
      <TrackAnnouncer />
      <div class="pb-art" data-testid="player-art">
        {art ? (
          <img src={art} alt="" data-testid="player-art-image" />
        ) : (
          <div class="pb-art-placeholder" data-testid="player-art-placeholder">
            <Radio size={20} />
          </div>
        )}
        {isPlaying && <PlayingBars count={3} height={10} barWidth={2} class="pb-art-bars" />}
      </div>
      <div class="pb-meta">
        <div class="pb-title" data-testid="player-title">
          <bdi>{shownTitle(nowPlaying)}</bdi>
        </div>
        <div class="pb-artist" data-testid="player-artist">
          <bdi>{shownArtist(nowPlaying)}</bdi>
        </div>
        {nowPlaying && (
          <div class="pb-live" data-testid="player-live">
            <span class="pb-live-dot animate-pulse" />
            <span class="pb-live-label">Live</span>
            {nowPlaying.listeners > 0 && (
              <>
                <span class="pb-live-sep" aria-hidden="true">
                  ·
                </span>
                <Users size={10} class="pb-live-people" />
                <span class="pb-live-count" data-testid="player-listeners" aria-hidden="true">
                  {nowPlaying.listeners}
                </span>
              </>
            )}
          </div>
        )}
        {/* Beside the live line, not in it: the line's text stays what it shows. */}
        {nowPlaying && nowPlaying.listeners > 0 && <span class="sr-only">{nowPlaying.listeners === 1 ? "1 listener" : `${nowPlaying.listeners} listeners`}</span>}
      </div>
    </div>
  );
}

function Transport() {
  const isPlaying = useStore(radioStore, (s) => s.isPlaying);
  const isLoading = useStore(radioStore, (s) => s.isLoading);
  const isBuffering = useStore(radioStore, (s) => s.isBuffering);
  const busy = isLoading || isBuffering;
  const glyph = busy ? "loading" : isPlaying ? "pause" : "play";
  const play = useRef<HTMLButtonElement>(null);
  useFocusBackWhenEnabled(play, isLoading);
  return (
    <div class="pb-transport">
      <Visualizer width={180} height={36} isPlaying={isPlaying} />
      <button
        ref={play}
        class={`pb-play ${isPlaying ? "pb-play--on" : ""}`}
        onClick={() => radioStore.getState().togglePlay()}
        disabled={isLoading}
        data-testid="player-play"
        data-glyph={glyph}
        aria-label={isLoading ? "Connecting" : isPlaying ? "Pause" : "Play"}
        aria-busy={isLoading}
        aria-keyshortcuts="Space"
      >
        {busy ? <LoaderCircle size={22} class="animate-spin" /> : isPlaying ? <Pause size={22} /> : <Play size={22} class="pb-play-glyph" />}
      </button>
      <Visualizer width={180} height={36} isPlaying={isPlaying} mirrored />
    </div>
  );
}

/** What one notch of a mouse wheel over the volume control moves it by. */
export const wheelStep = 0.05;

/** The engine's measure of one notch of a classic wheel; touchpads send a fraction of it per event. */
const notch = 120;

/** How far a wheel event turns, upwards positive, in the engine's notch measure. */
function wheelTravel(e: WheelEvent): number {
  const ticks = (e as WheelEvent & { wheelDeltaY?: number }).wheelDeltaY;
  if (typeof ticks === "number" && ticks !== 0) return ticks;
  return -e.deltaY * (e.deltaMode === WheelEvent.DOM_DELTA_LINE ? notch / 3 : 1.2);
}

/**
 * Adds a wheel event's travel to what was left over from the last ones; gives
 * the whole notches turned (upwards positive) and the new remainder. A turn
 * the other way starts afresh.
 */
export function wheelNotches(rest: number, travel: number): [number, number] {
  const sum = rest === 0 || Math.sign(rest) === Math.sign(travel) ? rest + travel : travel;
  const notches = Math.trunc(sum / notch);
  return [notches, sum - notches * notch];
}

/** The volume some notches lead to from the level shown (0 while muted), on whole percents. */
export function wheeledVolume(shown: number, notches: number): number {
  const next = shown + notches * wheelStep;
  return Math.min(1, Math.max(0, Math.round(next * 100) / 100));
}

function VolumeControl() {
  const wheelRest = useRef(0);
  const volume = useStore(radioStore, (s) => s.volume);
  const isMuted = useStore(radioStore, (s) => s.isMuted);
  const shown = isMuted ? 0 : volume;
  const glyph = speakerGlyph(volume, isMuted);
  const Speaker = glyph === "muted" ? VolumeX : glyph === "low" ? Volume1 : Volume2;
  return (
    <div
      class="pb-volume"
      onWheel={(e) => {
        e.preventDefault();
        const [notches, rest] = wheelNotches(wheelRest.current, wheelTravel(e));
        wheelRest.current = rest;
        // The store as it is now: several events can come between two drawings.
        const s = radioStore.getState();
        const from = s.isMuted ? 0 : s.volume;
        const to = wheeledVolume(from, notches);
        // Nothing to change (at an end, or turning down while muted) leaves the kept level alone.
        if (to !== from) s.setVolume(to);
      }}
    >
      <button
        class="pb-speaker"
        onClick={() => radioStore.getState().toggleMute()}
        data-testid="player-mute"
        data-glyph={glyph}
        aria-label={isMuted ? "Unmute" : "Mute"}
        aria-keyshortcuts="M"
      >
        <Speaker size={16} />
      </button>
      <input
        class="pb-slider"
        type="range"
        min={0}
        max={1}
        step={0.01}
        value={shown}
        style={{ "--fill": `${shown * 100}%` }}
        onInput={(e) => radioStore.getState().setVolume(Number((e.currentTarget as HTMLInputElement).value))}
        data-testid="player-volume"
        aria-label="Volume"
        aria-valuetext={isMuted ? "Muted" : `${Math.round(shown * 100)}%`}
      />
      {/* The slider says the same as its value; read once. */}
      <span class="pb-percent" data-testid="player-percent" aria-hidden="true">
        {`${Math.round(shown * 100)}%`}
      </span>
    </div>
  );
}

export function PlayerBar() {
  return (
    <footer class="player-bar" data-testid="player-bar" role="region" aria-label="Player">
      <Track />
      <Transport />
      <VolumeControl />
    </footer>
  );
}
