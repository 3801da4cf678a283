import { Bell } from "lucide-preact";
import { Fragment } from "preact";
import type { Notice } from "../promotions/promotions";

export const noticeSeparator = "   •   ";
// Six no-break spaces between the two copies, so the loop reads as one line.
const copyGap = "\u00a0".repeat(6);

// The line keeps its spaces as typed, so breaks and tabs from a feed edited
// by hand become one space each run: the notice row stays one line high.
function noticeTexts(notices: readonly Notice[]): string[] {
  return notices.map((notice) => notice.text.replace(/[\t\n\v\f\r\u2028\u2029]+/g, " "));
}

// Each notice is isolated (<bdi>): a right-to-left notice, or one that leaves a
// direction override open, would otherwise reorder its neighbours in the line.
function NoticesOnce({ texts }: { texts: readonly string[] }) {
  return (
    <>
      {texts.map((text, i) => (
        <Fragment key={i}>
          {i > 0 && noticeSeparator}
          <bdi>{text}</bdi>
        </Fragment>
      ))}
    </>
  );
}

// The text runs twice and moves left by half its width. Each half is one copy
// and one gap (the style sheet adds the second gap), and each is at least as
// wide as the row, so the second copy takes the place of the first without a
// jump however short the notices are. The element's own text stays the two
// copies and the gap between. Screen readers get the notices once, from a
// still copy.
export function NoticesMarquee({ notices }: { notices: readonly Notice[] }) {
  const texts = noticeTexts(notices);
  return (
    <div class="notices" data-testid="notices-marquee">
      <Bell size={12} class="notices__bell" />
      <div class="notices__window" aria-hidden="true">
        <span class="notices__text" data-testid="notices-text">
          <span class="notices__half">
            <NoticesOnce texts={texts} />
            {copyGap}
          </span>
          <span class="notices__half">
            <NoticesOnce texts={texts} />
          </span>
        </span>
      </div>
      <span class="sr-only">{texts.join(noticeSeparator)}</span>
    </div>
  );
}
