// A 2D context that records every call and style assignment, for geometry tests.
import type { Ctx2D, GradientLike } from "../drawings";

export interface Call {
  op: string;
  args: unknown[];
}

export class RecordingGradient implements GradientLike {
  stops: [number, string][] = [];
  constructor(public from: [number, number], public to: [number, number]) {}
  addColorStop(offset: number, color: string): void {
    this.stops.push([offset, color]);
  }
}

export class RecordingContext implements Ctx2D {
  calls: Call[] = [];
  /** The current transform as [a, b, c, d, e, f]. */
  transform = [1, 0, 0, 1, 0, 0];
  private styles: Record<string, unknown> = { fillStyle: "#000", strokeStyle: "#000", lineWidth: 1, lineCap: "butt", lineJoin: "miter" };

  private record(op: string, ...args: unknown[]): void {
    this.calls.push({ op, args });
  }
  private setStyle(name: string, v: unknown): void {
    this.styles[name] = v;
    this.record(name, v);
  }
  get fillStyle(): unknown {
    return this.styles.fillStyle;
  }
  set fillStyle(v: unknown) {
    this.setStyle("fillStyle", v);
  }
  get strokeStyle(): unknown {
    return this.styles.strokeStyle;
  }
  set strokeStyle(v: unknown) {
    this.setStyle("strokeStyle", v);
  }
  get lineWidth(): number {
    return this.styles.lineWidth as number;
  }
  set lineWidth(v: number) {
    this.setStyle("lineWidth", v);
  }
  get lineCap(): string {
    return this.styles.lineCap as string;
  }
  set lineCap(v: string) {
    this.setStyle("lineCap", v);
  }
  get lineJoin(): string {
    return this.styles.lineJoin as string;
  }
  set lineJoin(v: string) {
    this.setStyle("lineJoin", v);
  }
  clearRect(...a: number[]): void {
    this.record("clearRect", ...a);
  }
  fillRect(...a: number[]): void {
    this.record("fillRect", ...a);
  }
  beginPath(): void {
    this.record("beginPath");
  }
  moveTo(...a: number[]): void {
    this.record("moveTo", ...a);
  }
  lineTo(...a: number[]): void {
    this.record("lineTo", ...a);
  }
  arcTo(...a: number[]): void {
    this.record("arcTo", ...a);
  }
  arc(...a: number[]): void {
    this.record("arc", ...a);
  }
  closePath(): void {
    this.record("closePath");
  }
  /** Records the style, and the transform when it is not the identity. */
  fill(): void {
    const identity = this.transform.every((v, i) => v === [1, 0, 0, 1, 0, 0][i]);
    if (identity) this.record("fill", this.styles.fillStyle);
    else this.record("fill", this.styles.fillStyle, [...this.transform]);
  }
  setTransform(...m: number[]): void {
    this.transform = m;
    this.record("setTransform", ...m);
  }
  stroke(): void {
    this.record("stroke", this.styles.strokeStyle, this.styles.lineWidth);
  }
  createLinearGradient(x0: number, y0: number, x1: number, y1: number): RecordingGradient {
    const g = new RecordingGradient([x0, y0], [x1, y1]);
    this.record("createLinearGradient", x0, y0, x1, y1);
    return g;
  }

  ops(name: string): unknown[][] {
    return this.calls.filter((c) => c.op === name).map((c) => c.args);
  }
  /** The calls between the n-th beginPath and the fill or stroke that ends it. */
  path(n: number): Call[] {
    let seen = -1;
    const out: Call[] = [];
    for (const c of this.calls) {
      if (c.op === "beginPath") seen++;
      if (seen === n && ["moveTo", "lineTo", "arcTo", "arc", "closePath", "fill", "stroke"].includes(c.op)) out.push(c);
      if (seen === n && (c.op === "fill" || c.op === "stroke")) break;
    }
    return out;
  }
}
