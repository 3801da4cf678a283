// Fakes for the player core's tests: an audio element, a Web Audio graph,
// the host transport (with a relay hub joining two windows) and HTTP answers.
import type { HostTransport } from "../bridge";
import type { AnalyserLike, AudioContextLike, AudioLike, StorageLike } from "../radioStore";

export class FakeAudio implements AudioLike {
  preload = "auto";
  crossOrigin: string | null = null;
  volume = 1;
  src = "";
  paused = true;
  ended = false;
  error: unknown = null;
  loads = 0;
  pauses = 0;
  plays: string[] = [];
  /** How the next play() answers: resolve, reject with a reason, or stay pending. */
  playOutcome: { kind: "resolve" } | { kind: "reject"; reason: unknown } | { kind: "pending" } = { kind: "resolve" };
  pendingPlays: { resolve(): void; reject(e: unknown): void }[] = [];
  private listeners = new Map<string, (() => void)[]>();

  load(): void {
    this.loads++;
    this.error = null; // as a browser's load() does
  }
  play(): Promise<void> {
    this.paused = false;
    this.plays.push(this.src);
    const outcome = this.playOutcome;
    if (outcome.kind === "resolve") return Promise.resolve();
    if (outcome.kind === "reject") return Promise.reject(outcome.reason);
    return new Promise((resolve, reject) => this.pendingPlays.push({ resolve, reject }));
  }
  pause(): void {
    this.paused = true;
    this.pauses++;
  }
  addEventListener(type: string, listener: () => void): void {
    this.listeners.set(type, [...(this.listeners.get(type) ?? []), listener]);
  }
  emit(type: string): void {
    for (const l of this.listeners.get(type) ?? []) l();
  }
}

export class FakeAnalyser implements AnalyserLike {
  fftSize = 2048;
  smoothingTimeConstant = 0;
  connectedTo: unknown[] = [];
  reads = 0;
  get frequencyBinCount(): number {
    return this.fftSize / 2;
  }
  getByteFrequencyData(array: Uint8Array): void {
    this.reads++;
    for (let i = 0; i < array.length; i++) array[i] = (i * 2 + this.reads) % 256;
  }
  connect(destination: never): unknown {
    this.connectedTo.push(destination);
    return destination;
  }
}

export class FakeAudioContext implements AudioContextLike {
  state = "suspended";
  destination = { kind: "destination" };
  resumes = 0;
  suspends = 0;
  /** A browser applies suspend() later; until then the state still says "running". */
  suspendLags = false;
  closes = 0;
  /** The output went away while the graph rested: resume() no longer wakes it. */
  stuck = false;
  analyser = new FakeAnalyser();
  sources: { element: unknown; connectedTo: unknown[]; disconnected: boolean }[] = [];
  createAnalyser(): AnalyserLike {
    return this.analyser;
  }
  createMediaElementSource(element: never): { connect(d: never): unknown; disconnect(): void } {
    const source = { element, connectedTo: [] as unknown[], disconnected: false };
    this.sources.push(source);
    return {
      connect: (d: never) => source.connectedTo.push(d),
      disconnect: () => {
        source.disconnected = true;
      },
    };
  }
  resume(): Promise<void> {
    this.resumes++;
    if (!this.stuck) this.state = "running";
    return Promise.resolve();
  }
  suspend(): Promise<void> {
    this.suspends++;
    if (!this.suspendLags) this.state = "suspended";
    return Promise.resolve();
  }
  close(): Promise<void> {
    this.closes++;
    this.state = "closed";
    return Promise.resolve();
  }
}

export class MemoryStorage implements StorageLike {
  map = new Map<string, string>();
  constructor(init: Record<string, string> = {}) {
    for (const [k, v] of Object.entries(init)) this.map.set(k, v);
  }
  getItem(key: string): string | null {
    return this.map.get(key) ?? null;
  }
  setItem(key: string, value: string): void {
    this.map.set(key, value);
  }
}

export function jsonResponse(body: unknown, status = 200): Response {
  const text = typeof body === "string" ? body : JSON.stringify(body);
  return new Response(text, { status, headers: { "content-type": "application/json" } });
}

export function recordingLogger() {
  const lines: { level: "info" | "warn" | "error"; args: unknown[] }[] = [];
  return {
    lines,
    info: (...args: unknown[]) => lines.push({ level: "info", args }),
    warn: (...args: unknown[]) => lines.push({ level: "warn", args }),
    error: (...args: unknown[]) => lines.push({ level: "error", args }),
    text: (level: "info" | "warn" | "error") =>
      lines.filter((l) => l.level === level).map((l) => l.args.map(String).join(" ")),
  };
}

/** Resolves after pending promise callbacks (and fake-timer-free microtasks) have run. */
export async function flush(rounds = 5): Promise<void> {
  for (let i = 0; i < rounds; i++) await Promise.resolve();
}

// ---- host transport ------------------------------------------------------------

type Handler = (e: { payload: unknown }) => void;

/**
 * A host for one window. Commands answer from `answers` (a value, or an Error
 * whose message becomes the failure text); relay commands go through the hub.
 */
export class FakeHost implements HostTransport {
  calls: { cmd: string; args?: Record<string, unknown> }[] = [];
  answers: Record<string, unknown> = { get_platform: "linux" };
  handlers = new Map<string, Set<Handler>>();
  unlistens = 0;
  /** While set, listen() waits for release() before confirming. */
  holdListens = false;
  private held: (() => void)[] = [];
  constructor(public hub?: RelayHub) {
    hub?.windows.push(this);
  }

  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown> {
    this.calls.push({ cmd, args });
    const relayed = this.hub?.relay(cmd, args);
    if (relayed) return Promise.resolve(null);
    const answer = cmd in this.answers ? this.answers[cmd] : null;
    if (answer instanceof Error) return Promise.reject(answer.message);
    return Promise.resolve(answer);
  }

  listen(event: string, handler: Handler): Promise<() => Promise<void>> {
    const confirm = () => {
      const set = this.handlers.get(event) ?? new Set();
      set.add(handler);
      this.handlers.set(event, set);
      return async () => {
        this.unlistens++;
        set.delete(handler);
      };
    };
    if (!this.holdListens) return Promise.resolve(confirm());
    return new Promise((resolve) => this.held.push(() => resolve(confirm())));
  }

  release(): void {
    const held = this.held;
    this.held = [];
    held.forEach((f) => f());
  }

  emit(event: string, payload: unknown): void {
    for (const h of [...(this.handlers.get(event) ?? [])]) h({ payload });
  }

  count(event: string): number {
    return this.handlers.get(event)?.size ?? 0;
  }

  called(cmd: string): { cmd: string; args?: Record<string, unknown> }[] {
    return this.calls.filter((c) => c.cmd === cmd);
  }
}

/** The host's relay: each relay command becomes an event in every window. */
export class RelayHub {
  windows: FakeHost[] = [];
  relay(cmd: string, args?: Record<string, unknown>): boolean {
    const route: Record<string, [string, unknown]> = {
      relay_radio_state: ["radio-state", args?.json],
      relay_freq_data: ["radio-freq-data", args?.json],
      relay_radio_command: ["radio-execute", args?.cmd],
      request_radio_state: ["radio-request-state", null],
    };
    const hit = route[cmd];
    if (!hit) return false;
    for (const w of this.windows) w.emit(hit[0], hit[1]);
    return true;
  }
}
