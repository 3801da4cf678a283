import type { ComponentChildren } from "preact";
import { BellOff, Calendar, Cloud, Globe, History, Moon, PictureInPicture2, Radio, Settings, Smartphone, Sun } from "lucide-preact";
import { defaultStationConfig, getBridge, productName, radioStore, useStore } from "../../player";
import { uiStore, type Tab } from "../ui-store";
import { FacebookGlyph, InstagramGlyph } from "../settings/BrandIcons";
import { STATION_ICON } from "./TitleBar";

export const TABS: ReadonlyArray<{ id: Tab; label: string; icon: (p: { size: number }) => ComponentChildren }> = [
  { id: "home", label: "Now Playing", icon: Radio },
  { id: "schedule", label: "Schedule", icon: Calendar },
  { id: "history", label: "History", icon: History },
  { id: "settings", label: "Settings", icon: Settings },
];

// The built-in addresses: a remote configuration never changes these links.
const social = defaultStationConfig.social;
const SOCIALS = [
  { id: "website", label: "Website", icon: <Globe size={14} />, url: social.website },
  { id: "facebook", label: "Facebook", icon: <FacebookGlyph size={14} />, url: social.facebook },
  { id: "instagram", label: "Instagram", icon: <InstagramGlyph size={14} />, url: social.instagram },
  { id: "android", label: "Android App", icon: <Smartphone size={14} />, url: social.googlePlay },
  { id: "hosting", label: "Hosting By", icon: <Cloud size={14} />, url: social.hosting },
];

const openExternal = (url: string) => void getBridge()?.openExternal(url).catch(() => false);
const openMiniPlayer = () => void getBridge()?.openMiniPlayer().catch(() => undefined);

function SectionLabel({ children }: { children: ComponentChildren }) {
  return <div class="side-section">{children}</div>;
}

function TabButtons() {
  const activeTab = useStore(uiStore, (s) => s.activeTab);
  return (
    <>
      {TABS.map(({ id, label, icon: Icon }) => (
        <button
          key={id}
          class={`side-item ${activeTab === id ? "side-item--active" : ""}`}
          onClick={() => uiStore.getState().setActiveTab(id)}
          data-testid={`tab-${id}`}
          aria-current={activeTab === id ? "page" : undefined}
        >
          <Icon size={17} />
          <span class="side-item-label">{label}</span>
          {id === "home" && <span class="live-dot animate-pulse" data-testid="tab-home-dot" />}
        </button>
      ))}
    </>
  );
}

/** What the sleep pill says, in words; the pill shows whole minutes, so 0m is under a minute. */
function minutesLeftText(minutes: number): string {
  if (minutes < 1) return "less than a minute left";
  return minutes === 1 ? "1 minute left" : `${minutes} minutes left`;
}

function Controls() {
  const sleepActive = useStore(radioStore, (s) => s.sleepTimer.active);
  const sleepMinutes = useStore(radioStore, (s) => Math.floor(s.sleepTimer.remainingSeconds / 60));
  const dnd = useStore(radioStore, (s) => s.dndMode);
  return (
    <>
      <SectionLabel>Controls</SectionLabel>
      <button
        class={`side-item ${sleepActive ? "side-item--sleep" : ""}`}
        onClick={() => uiStore.getState().setShowSleepModal(true)}
        data-testid="control-sleep"
        aria-haspopup="dialog"
      >
        <Moon size={17} />
        <span class="side-item-label">Sleep Timer</span>
        {sleepActive && (
          <span class="sleep-pill" data-testid="sleep-pill" aria-hidden="true">
            {`${sleepMinutes}m`}
          </span>
        )}
        {/* Beside the pill, not in it: the pill's text stays what it shows. */}
        {sleepActive && <span class="sr-only">{`, ${minutesLeftText(sleepMinutes)}`}</span>}
      </button>
      <button class={`side-item ${dnd ? "side-item--dnd" : ""}`} onClick={() => radioStore.getState().toggleDnd()} data-testid="control-dnd" aria-pressed={dnd}>
        <BellOff size={17} />
        <span class="side-item-label">Do Not Disturb</span>
      </button>
      <button class="side-item" onClick={openMiniPlayer} data-testid="control-mini">
        <PictureInPicture2 size={17} />
        <span class="side-item-label">Mini Player</span>
      </button>
    </>
  );
}

function ThemeSwitch() {
  const theme = useStore(uiStore, (s) => s.theme);
  const dark = theme !== "light";
  return (
    <div class="theme-switch-wrap">
      <button
        type="button"
        class="theme-switch"
        role="switch"
        aria-checked={dark}
        aria-label="Dark theme"
        onClick={() => uiStore.getState().toggleTheme()}
        data-testid="theme-switch"
      >
        <span class="theme-switch-label">
          {dark ? <Moon size={15} /> : <Sun size={15} class="theme-sun" />}
          <span data-testid="theme-label">{dark ? "Dark" : "Light"}</span>
        </span>
        <span class={`switch ${dark ? "switch--on" : ""}`} aria-hidden="true">
          <span class="switch-knob" />
        </span>
      </button>
    </div>
  );
}

export function Sidebar() {
  return (
    <aside class="sidebar" data-testid="sidebar">
      <div class="side-header">
        <img class="side-logo" src={STATION_ICON} alt="" />
        <div>
          <div class="side-name">{productName}</div>
          <div class="side-sub">Online Radio</div>
        </div>
      </div>
      <nav class="side-nav">
        <SectionLabel>Menu</SectionLabel>
        <TabButtons />
        <div class="side-divider" />
        <Controls />
      </nav>
      <div class="side-divider side-divider--flush" />
      <ThemeSwitch />
      <footer class="side-footer">
        <div class="side-divider side-divider--flush" />
        <SectionLabel>Socials</SectionLabel>
        {SOCIALS.map((s) => (
          <button key={s.id} class="social-link" onClick={() => openExternal(s.url)} data-testid={`social-${s.id}`}>
            {s.icon}
            <span>{s.label}</span>
          </button>
        ))}
      </footer>
    </aside>
  );
}
