export interface GrainTile {
  width: number;
  height: number;
  /** Straight (not premultiplied) RGBA bytes, row by row. */
  rgba: Uint8Array;
}

export function filmGrainTile(options?: { size?: number; baseFrequency?: number; octaves?: number; opacity?: number }): GrainTile;

export function encodePng(tile: GrainTile): Uint8Array;
