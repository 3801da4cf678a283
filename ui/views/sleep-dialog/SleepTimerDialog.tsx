import { useRef, useState } from "preact/hooks";
import { Clock, Moon, X } from "lucide-preact";
import { radioStore, useStore } from "../../player";
import { useFocusKeptInside } from "../shell/focus";
import { useModalDialog } from "../shell/keys";
import { uiStore } from "../ui-store";
import { clampMinutes, CUSTOM_MAX, CUSTOM_MIN, CUSTOM_START, formatRemaining, QUICK_SETS } from "./remaining";
import "./sleep-dialog.css";

const close = () => uiStore.getState().setShowSleepModal(false);

function start(minutes: number) {
  radioStore.getState().setSleepTimer(minutes);
  close();
}

function ActivePanel() {
  const remaining = useStore(radioStore, (s) => s.sleepTimer.remainingSeconds);
  return (
    <div class="sd-active" data-testid="sleep-active">
      <div class="sd-active-head">
        <Clock size={14} />
        <span>Timer Active</span>
      </div>
      <div class="sd-remaining" data-testid="sleep-remaining">
        {formatRemaining(remaining)}
      </div>
      <button
        class="sd-cancel"
        onClick={() => {
          radioStore.getState().cancelSleepTimer();
          close();
        }}
        data-testid="sleep-cancel"
      >
        Cancel Timer
      </button>
    </div>
  );
}

/** Exists while the dialog is open, so the custom minutes start at 30 each time. */
export function SleepTimerDialog() {
  const active = useStore(radioStore, (s) => s.sleepTimer.active);
  const [minutes, setMinutes] = useState(CUSTOM_START);
  const box = useRef<HTMLDivElement>(null);
  useModalDialog(box, close);
  // The timer running out takes its panel, and "Cancel Timer", away under the focus.
  useFocusKeptInside(box, () => box.current);
  // A click whose press began inside the box (a button or some text, then a
  // drag off it) lands on the backdrop too; only a press on the dimmed area closes.
  const pressedOutside = useRef(false);
  return (
    <div
      class="sd-backdrop"
      onPointerDown={(e) => (pressedOutside.current = e.target === e.currentTarget)}
      onClick={(e) => pressedOutside.current && e.target === e.currentTarget && close()}
      data-testid="sleep-backdrop"
    >
      <div
        ref={box}
        class="sd-box"
        role="dialog"
        aria-modal="true"
        aria-labelledby="sd-title"
        tabIndex={-1}
        data-testid="sleep-dialog"
      >
        <div class="sd-header">
          <div class="sd-header-icon">
            <Moon size={16} />
          </div>
          <h2 class="sd-title" id="sd-title">
            Sleep Timer
          </h2>
          <button class="sd-close" onClick={close} aria-label="Close" data-testid="sleep-close">
            <X size={16} />
          </button>
        </div>
        <div class="sd-body">
          {active && <ActivePanel />}
          <section>
            <div class="sd-label">Quick Set</div>
            <div class="sd-grid">
              {QUICK_SETS.map(({ label, minutes: m }) => (
                <button key={m} class="sd-quick" onClick={() => start(m)} data-testid={`sleep-quick-${m}`}>
                  {label}
                </button>
              ))}
            </div>
          </section>
          <section>
            <div class="sd-label">Custom</div>
            <input
              class="sd-slider"
              type="range"
              min={CUSTOM_MIN}
              max={CUSTOM_MAX}
              step={1}
              value={minutes}
              style={{ "--fill": `${(minutes / CUSTOM_MAX) * 100}%` }}
              onInput={(e) => setMinutes(clampMinutes(Number((e.currentTarget as HTMLInputElement).value)))}
              data-testid="sleep-slider"
              aria-label="Custom minutes"
              aria-valuetext={`${minutes} minutes`}
            />
            <div class="sd-custom-row">
              <div>
                <span class="sd-minutes" data-testid="sleep-minutes">
                  {minutes}
                </span>
                <span class="sd-minutes-unit"> minutes</span>
              </div>
              <button class="sd-set" onClick={() => start(minutes)} data-testid="sleep-set">
                Set
              </button>
            </div>
          </section>
        </div>
      </div>
    </div>
  );
}
