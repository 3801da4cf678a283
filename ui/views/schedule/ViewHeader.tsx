import type { ComponentChildren } from "preact";
import "./schedule.css";

interface ViewHeaderProps {
  title: string;
  subtitle: string;
  children: ComponentChildren;
}

// The header row shared by the Schedule and History views: a title block at
// the left and one button at the right.
export function ViewHeader({ title, subtitle, children }: ViewHeaderProps) {
  return (
    <div class="view-header">
      <div>
        <h1 class="view-header__title" data-testid="view-title">
          {title}
        </h1>
        <p class="view-header__subtitle" data-testid="view-subtitle">
          {subtitle}
        </p>
      </div>
      {children}
    </div>
  );
}
