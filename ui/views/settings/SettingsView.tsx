import {
  Airplay,
  ChevronRight,
  Cloud,
  Code,
  FlaskConical,
  Globe,
  LayoutGrid,
  Lock,
  Mail,
  MapPin,
  Phone,
  Power,
  Smartphone,
  Trash2,
} from "lucide-preact";
import type { ComponentChildren, ComponentType, RefObject } from "preact";
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { getBridge, useStore } from "../../player";
import {
  appVersion,
  defaultStationConfig,
  displayAddress,
  productName,
  productTagline,
  stationContent,
} from "../../player/station";
import { uiStore } from "../ui-store";
import { UpdateCheck } from "../update/UpdateCheck";
import { FacebookGlyph, InstagramGlyph } from "./BrandIcons";
import { OptionCard } from "./OptionCard";
import { carouselLabel, carouselModes, styleLabel, tapHint, visualizerStyles } from "./options";
import "./settings.css";

type Glyph = ComponentType<{ size?: number | string; color?: string }>;

const stationIcon = "./assets/icon.png";

// ---- System ----------------------------------------------------------------

function useAutoStart(): [boolean, () => void] {
  const [enabled, setEnabled] = useState(false);
  // Once the host has confirmed a change, the first question's answer, if it
  // comes later, is older news and must not move the switch back.
  const changed = useRef(false);
  useEffect(() => {
    let live = true;
    void getBridge()
      ?.getAutoStart()
      .then((on) => live && !changed.current && setEnabled(on));
    return () => {
      live = false;
    };
  }, []);
  // The switch moves only when the host confirms the change.
  const toggle = () => {
    const next = !enabled;
    void getBridge()
      ?.setAutoStart(next)
      .then((ok) => {
        if (!ok) return;
        changed.current = true;
        setEnabled(next);
      });
  };
  return [enabled, toggle];
}

function clearLocalStorage(): void {
  try {
    localStorage.clear();
  } catch {
    // storage out of reach: there is nothing stored to clear
  }
}

function SystemCard(props: { icon: Glyph; tone: string; title: string; help: string; children: ComponentChildren }) {
  const Icon = props.icon;
  return (
    <div class="settings-card settings-system">
      <span class={`settings-system__icon settings-system__icon--${props.tone}`}>
        <Icon size={16} />
      </span>
      <div class="settings-system__text">
        <div class="settings-system__title">{props.title}</div>
        <div class="settings-system__help">{props.help}</div>
      </div>
      {props.children}
    </div>
  );
}

function SystemSection() {
  const [autoStart, toggleAutoStart] = useAutoStart();
  return (
    <Section title="System">
      <SystemCard icon={Power} tone="power" title="Start with System" help="Launch when your computer starts">
        <button
          type="button"
          role="switch"
          aria-checked={autoStart}
          aria-label="Start with System"
          class={`settings-switch${autoStart ? " settings-switch--on" : ""}`}
          data-testid="autostart-switch"
          data-on={autoStart ? "true" : "false"}
          onClick={toggleAutoStart}
        >
          <span class="settings-switch__knob" />
        </button>
      </SystemCard>
      <SystemCard icon={Trash2} tone="clear" title="Clear Cache" help="Free up storage space">
        <button type="button" class="settings-clear" data-testid="clear-cache" aria-label="Clear cache" onClick={clearLocalStorage}>
          Clear
        </button>
      </SystemCard>
    </Section>
  );
}

// ---- Contact and Social ----------------------------------------------------

function ContactSection() {
  const { phone, phone2, email } = defaultStationConfig.contact;
  const cards: [Glyph, string, string][] = [
    [MapPin, "Address", displayAddress],
    [Phone, "Phone", phone],
    [Phone, "Phone", phone2],
    [Mail, "Email", email],
  ];
  return (
    <Section title="Contact">
      <div class="settings-contact">
        {cards.map(([Icon, label, value], i) => (
          <div class="settings-card settings-contact__card" data-testid="contact-card" key={i}>
            <Icon size={16} />
            <div>
              <div class="settings-contact__label">{label}</div>
              <div class="settings-contact__value" data-testid="contact-value">
                {value}
              </div>
            </div>
          </div>
        ))}
      </div>
    </Section>
  );
}

function SocialSection() {
  const social = defaultStationConfig.social;
  const links: [string, Glyph, string, string, string][] = [
    ["website", Globe, "var(--saffron)", "Website", social.website],
    ["facebook", FacebookGlyph, "#3b82f6", "Facebook", social.facebook],
    ["instagram", InstagramGlyph, "#ec4899", "Instagram", social.instagram],
    ["android", Smartphone, "#22c55e", "Android App", social.googlePlay],
    ["hosting", Cloud, "#64748b", "Hosting", social.hosting],
  ];
  return (
    <Section title="Social">
      <div class="settings-social">
        {links.map(([id, Icon, color, label, url]) => (
          <button
            type="button"
            key={id}
            class="settings-social__button"
            data-testid={`settings-social-${id}`}
            onClick={() => void getBridge()?.openExternal(url)}
          >
            <Icon size={16} color={color} />
            {label}
          </button>
        ))}
      </div>
    </Section>
  );
}

// ---- Developer options -----------------------------------------------------

function ActiveLine({ label, testId }: { label: string; testId: string }) {
  return (
    <div class="settings-active">
      <span class="settings-active__label">Active:</span>
      <span class="settings-active__pill" data-testid={testId}>
        {label}
      </span>
    </div>
  );
}

function DeveloperOptions({ onHide }: { onHide: (byKeyboard: boolean) => void }) {
  const style = useStore(uiStore, (s) => s.visualizerStyle);
  const mode = useStore(uiStore, (s) => s.carouselMode);
  const { setVisualizerStyle, setCarouselMode } = uiStore.getState();
  return (
    <div class="settings-dev" data-testid="dev-options">
      <div class="settings-dev__divider">
        <span class="settings-dev__rule" />
        <span class="settings-dev__label">
          <Code size={11} />
          Developer Options
          <FlaskConical size={11} />
        </span>
        <span class="settings-dev__rule" />
      </div>

      <div class="settings-card settings-dev__card">
        <div class="settings-dev__heading">
          <LayoutGrid size={14} />
          Visualizer Style
        </div>
        <p class="settings-dev__text">Choose how the audio visualizer displays frequency data.</p>
        {visualizerStyles.map((option) => (
          <OptionCard
            key={option.value}
            label={option.label}
            description={option.description}
            icon={LayoutGrid}
            selected={style === option.value}
            testId={`style-option-${option.value}`}
            onSelect={() => setVisualizerStyle(option.value)}
          />
        ))}
        <ActiveLine label={styleLabel(style)} testId="active-style" />
      </div>

      <div class="settings-card settings-dev__card">
        <div class="settings-dev__heading">
          <LayoutGrid size={14} />
          Home Carousel Mode
        </div>
        <p class="settings-dev__text">Controls what appears in the home-screen carousel and feed.</p>
        {carouselModes.map((option) => (
          <OptionCard
            key={option.value}
            label={option.label}
            description={option.description}
            icon={option.value === "ads-only" ? FlaskConical : Airplay}
            selected={mode === option.value}
            testId={`carousel-option-${option.value}`}
            onSelect={() => setCarouselMode(option.value)}
          />
        ))}
        <ActiveLine label={carouselLabel(mode)} testId="active-carousel" />
      </div>

      <button
        type="button"
        class="settings-hide-dev"
        data-testid="hide-dev-options"
        // A click from Enter or Space counts no presses.
        onClick={(e) => onHide(e.detail === 0)}
      >
        <Lock size={12} />
        <span>Hide developer options</span>
        <ChevronRight size={12} class="settings-hide-dev__chevron" />
      </button>
    </div>
  );
}

// ---- About -----------------------------------------------------------------

function VersionLine({ buttonRef }: { buttonRef: RefObject<HTMLButtonElement> }) {
  const unlocked = useStore(uiStore, (s) => s.devModeUnlocked);
  const taps = useStore(uiStore, (s) => s.devTapCount);
  const tap = () => uiStore.getState().tapVersion();
  if (unlocked) {
    return (
      <button type="button" class="settings-version settings-version--dev" data-testid="version-line" onClick={tap} ref={buttonRef}>
        ⚙ Version {appVersion} · Dev mode active
      </button>
    );
  }
  const hint = tapHint(taps);
  return (
    <button type="button" class="settings-version" data-testid="version-line" onClick={tap} ref={buttonRef}>
      Version {appVersion}
      {hint && (
        <span class="settings-version__hint" data-testid="version-hint">
          {hint}
        </span>
      )}
    </button>
  );
}

function AboutSection({ versionRef }: { versionRef: RefObject<HTMLButtonElement> }) {
  // Outside the host there is no bridge; the update check then names the
  // platform the bridge would start from.
  const device = getBridge()?.platform ?? "linux";
  return (
    <Section title="About">
      <div class="settings-card settings-about" data-testid="about-card">
        <img class="settings-about__icon" src={stationIcon} alt="" draggable={false} />
        <div>
          <div class="settings-about__name">{productName}</div>
          <div class="settings-about__tagline">{productTagline}</div>
        </div>
        <VersionLine buttonRef={versionRef} />
        <p class="settings-about__mission" data-testid="mission">
          {stationContent.mission}
        </p>
        <p class="settings-about__copyright" data-testid="copyright">
          {stationContent.copyright}
        </p>
        <UpdateCheck currentVersion={appVersion} device={device} />
      </div>
      {/* An ordinary link: the host keeps foreign pages out of the window and
          opens web addresses in the system browser instead. */}
      <a class="settings-badge" href={defaultStationConfig.social.hosting} data-testid="hosting-badge">
        <HostingBadge />
      </a>
    </Section>
  );
}

// The badge picture comes from the provider's server; offline, or once the
// provider moves it, a broken-picture mark would stand there. Its name stands
// in instead, drawn like the page's other small links.
function HostingBadge() {
  const [failed, setFailed] = useState(false);
  if (failed)
    return (
      <span class="settings-badge__text" data-testid="hosting-badge-text">
        <Cloud size={14} />
        Hosting
      </span>
    );
  return <img src={stationContent.hostingBadge} alt="Hosting" onError={() => setFailed(true)} />;
}

// ---- view ------------------------------------------------------------------

function Section({ title, children }: { title: string; children: ComponentChildren }) {
  return (
    <section class="settings-section">
      <h2 class="settings-section__heading">{title}</h2>
      <div class="settings-section__items">{children}</div>
    </section>
  );
}

export function SettingsView() {
  const unlocked = useStore(uiStore, (s) => s.devModeUnlocked);
  const versionRef = useRef<HTMLButtonElement>(null);
  // "Hide developer options" goes away with the options it hides; the focus
  // would fall back to the page. It moves to the version line instead, which
  // unlocks them again. The page scrolls to it only for the keyboard: a mouse
  // user sees the page as it was.
  const refocus = useRef<{ scroll: boolean } | null>(null);
  useLayoutEffect(() => {
    const pending = refocus.current;
    refocus.current = null;
    if (pending && !unlocked) versionRef.current?.focus({ preventScroll: !pending.scroll });
    // Unlocked from the keyboard, the options come in above the focused line
    // and push it out of sight: it is brought back, with them just above it.
    const line = versionRef.current;
    if (unlocked && line?.matches(":focus-visible")) line.scrollIntoView({ block: "nearest" });
  }, [unlocked]);
  const hideDevOptions = (byKeyboard: boolean) => {
    refocus.current = { scroll: byKeyboard };
    uiStore.getState().lockDevMode();
  };
  return (
    <div class="settings" data-testid="settings-view">
      <header>
        <h1 class="settings__title">Settings</h1>
        <p class="settings__subtitle">Customize your listening experience</p>
      </header>
      <SystemSection />
      <ContactSection />
      <SocialSection />
      {unlocked && <DeveloperOptions onHide={hideDevOptions} />}
      <AboutSection versionRef={versionRef} />
    </div>
  );
}
