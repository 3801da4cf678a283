import type { NowPlayingInfo } from "../../player";

// The track as the player bar, the mini player and the track announcer name
// it: the station's name and tagline stand in for a title or artist the
// station leaves out, and before its first answer.
export const shownTitle = (nowPlaying: NowPlayingInfo | null): string => nowPlaying?.title || "Ilvo FM";
export const shownArtist = (nowPlaying: NowPlayingInfo | null): string => nowPlaying?.artist || "Lunvar";
