// ---------------------------------------------------------------------------
// Mapping of the station server's now-playing document onto the UI's records.
// ---------------------------------------------------------------------------

export interface NowPlayingInfo {
  title: string;
  artist: string;
  album: string;
  artUrl: string;
  isLive: boolean;
  listeners: number;
  stationName: string;
}

export interface HistoryEntry {
  playedAt: string;
  title: string;
  artist: string;
  artUrl: string;
}

export const historyLimit = 20;

type Doc = Record<string, unknown>;

function member(obj: unknown, key: string): unknown {
  return typeof obj === "object" && obj !== null ? (obj as Doc)[key] : undefined;
}

// A text field takes a non-empty text as it comes (a number as its decimal
// text); anything else, including objects a view could not render, falls back.
function text(v: unknown, fallback: string): string {
  if (typeof v === "string") return v === "" ? fallback : v;
  if (typeof v === "number" && Number.isFinite(v) && v !== 0) return String(v);
  return fallback;
}

function count(v: unknown): number {
  const n = typeof v === "string" && v.trim() !== "" ? Number(v) : v;
  return typeof n === "number" && Number.isFinite(n) ? n : 0;
}

function flag(v: unknown): boolean {
  return v === true || (typeof v === "number" && v !== 0);
}

export type TimeFormatter = (date: Date) => string;

/** The locale's time of day with hours, minutes and seconds. */
export const localeTimeOfDay: TimeFormatter = (date) =>
  date.toLocaleTimeString(undefined, { hour: "numeric", minute: "2-digit", second: "2-digit" });

function playedAtText(v: unknown, format: TimeFormatter): string {
  const seconds = count(v);
  if (seconds === 0) return "";
  const date = new Date(seconds * 1000);
  return Number.isNaN(date.getTime()) ? "" : format(date);
}

export function mapNowPlaying(doc: unknown): NowPlayingInfo {
  const song = member(member(doc, "now_playing"), "song");
  return {
    title: text(member(song, "title"), "Ilvo FM"),
    artist: text(member(song, "artist"), "Live Broadcast"),
    album: text(member(song, "album"), ""),
    artUrl: text(member(song, "art"), ""),
    isLive: flag(member(member(doc, "live"), "is_live")),
    listeners: count(member(member(doc, "listeners"), "current")),
    stationName: text(member(member(doc, "station"), "name"), "Ilvo FM"),
  };
}

/** The first entries of `song_history`; throws on a list that is not a list or holds a non-object. */
export function mapHistory(doc: unknown, format: TimeFormatter = localeTimeOfDay): HistoryEntry[] {
  const list = member(doc, "song_history");
  if (list === undefined || list === null) return [];
  if (!Array.isArray(list)) throw new TypeError("song_history is not a list");
  return list.slice(0, historyLimit).map((entry, i) => {
    if (typeof entry !== "object" || entry === null) throw new TypeError(`song_history[${i}] is not an object`);
    const song = member(entry, "song");
    return {
      playedAt: playedAtText(member(entry, "played_at"), format),
      title: text(member(song, "title"), "Unknown"),
      artist: text(member(song, "artist"), "Unknown"),
      artUrl: text(member(song, "art"), ""),
    };
  });
}

/** Both records from one answer; throws when the answer cannot be read. */
export function mapNowPlayingDocument(
  doc: unknown,
  format: TimeFormatter = localeTimeOfDay,
): { nowPlaying: NowPlayingInfo; history: HistoryEntry[] } {
  if (typeof doc !== "object" || doc === null || Array.isArray(doc)) {
    throw new TypeError("now-playing answer is not an object");
  }
  return { nowPlaying: mapNowPlaying(doc), history: mapHistory(doc, format) };
}
