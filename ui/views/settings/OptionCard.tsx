import type { ComponentType } from "preact";

interface OptionCardProps {
  label: string;
  description: string;
  selected: boolean;
  icon: ComponentType<{ size?: number | string }>;
  testId: string;
  onSelect: () => void;
}

export function OptionCard({ label, description, selected, icon: Icon, testId, onSelect }: OptionCardProps) {
  return (
    <button
      type="button"
      class={`option-card${selected ? " option-card--selected" : ""}`}
      data-testid={testId}
      data-selected={selected ? "true" : "false"}
      aria-pressed={selected}
      onClick={onSelect}
    >
      <span class="option-card__icon">
        <Icon size={16} />
      </span>
      <span class="option-card__text">
        <span class="option-card__label">{label}</span>
        <span class="option-card__description">{description}</span>
      </span>
      <span class="option-card__dot" />
    </button>
  );
}
