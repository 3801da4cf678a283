// The HTML pages: the radio server's embeddable schedule and history, and the maker's small
// web site. Dark by default, because the player frames them on a dark surface.
#include "documents.h"

#include <array>
#include <ctime>

namespace demo {

namespace {

// Replaces the five characters HTML gives meaning to with entities, so profile and track text can
// go into element content or into attribute values quoted with either kind of quote; every other
// byte, UTF-8 included, is copied unchanged.
std::string escape(const std::string &s)
{
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

constexpr const char *kStyle = R"(
:root { color-scheme: dark; --bg: #14100e; --card: #1f1916; --line: #3a2f29; --text: #f3ebe4;
  --muted: #b3a399; --accent: #e07a2e; }
* { box-sizing: border-box; }
body { margin: 0; padding: 16px; background: var(--bg); color: var(--text);
  font: 14px/1.45 "DejaVu Sans", system-ui, sans-serif; }
h1 { font-size: 18px; margin: 0 0 4px; } h2 { font-size: 16px; margin: 24px 0 8px; }
p.sub { margin: 0 0 14px; color: var(--muted); }
table { width: 100%; border-collapse: collapse; background: var(--card); border-radius: 10px;
  overflow: hidden; }
th, td { padding: 8px 10px; border-bottom: 1px solid var(--line); text-align: left;
  vertical-align: top; }
th { color: var(--muted); font-weight: 600; font-size: 12px; text-transform: uppercase; }
td.now, th.now { background: rgba(224,122,46,0.14); }
td small { display: block; color: var(--muted); }
ol.tracks { list-style: none; margin: 0; padding: 0; }
ol.tracks li { display: flex; gap: 12px; align-items: center; padding: 8px; border-radius: 8px; }
ol.tracks li:nth-child(odd) { background: var(--card); }
ol.tracks img { width: 40px; height: 40px; border-radius: 6px; object-fit: cover; }
ol.tracks .t { flex: 1; min-width: 0; } ol.tracks .t b { display: block; font-weight: 600; }
ol.tracks .t span, ol.tracks time { color: var(--muted); font-size: 12px; }
a { color: var(--accent); }
)";

// Only the title is escaped here: body and extraHead are inserted as given, so callers escape
// their own text, and extraHead lets a page add head elements such as a refresh tag.
std::string page(
    const std::string &title, const std::string &body, const std::string &extraHead = "")
{
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<meta name=\"color-scheme\" content=\"dark\">"
        + extraHead + "<title>" + escape(title) + "</title><style>" + kStyle
        + "</style></head><body>\n" + body + "\n</body></html>\n";
}

struct Slot
{
    const char *time;
    std::array<const char *, 7> shows; // Monday .. Sunday
};

// The weekly programme; a name with "|" carries its presenter after the bar.
constexpr std::array<Slot, 5> kProgramme { {
    { "06:00",
        { "Morning Mist|Tessa Varn", "Morning Mist|Tessa Varn", "Morning Mist|Tessa Varn",
            "Morning Mist|Tessa Varn", "Morning Mist|Tessa Varn", "Weekend Dawn|Orin Hale",
            "Weekend Dawn|Orin Hale" } },
    { "10:00",
        { "Valley Voices|Mira Holt", "Valley Voices|Mira Holt", "Valley Voices|Mira Holt",
            "Valley Voices|Mira Holt", "Valley Voices|Mira Holt", "Saturday Market|Live",
            "Folk in the Square|Live" } },
    { "14:00",
        { "Afternoon Folk", "Afternoon Folk", "Afternoon Folk", "Afternoon Folk", "Afternoon Folk",
            "Afternoon Folk", "Afternoon Folk" } },
    { "18:00",
        { "Lantern Hour|DJ Marlo", "Lantern Hour|DJ Marlo", "Lantern Hour|DJ Marlo",
            "Lantern Hour|DJ Marlo", "Valley Nights Live|Live", "Lantern Hour|DJ Marlo",
            "Sunday Stories|Mira Holt" } },
    { "22:00",
        { "Night Ambient", "Night Ambient", "Night Ambient", "Night Ambient", "Night Ambient",
            "Night Ambient", "Night Ambient" } },
} };

// Today's column is found in local time. tm_wday counts from Sunday as 0, so adding 6 modulo 7
// puts Monday at 0: Sunday gives (0 + 6) % 7 = 6, the last column. The day is read on each call,
// so a page built after midnight marks the new day.
std::string scheduleTable()
{
    static constexpr std::array<const char *, 7> days
        = { "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun" };
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    const int today = (local.tm_wday + 6) % 7; // Monday first
    std::string html = "<table><thead><tr><th>Time</th>";
    for (int d = 0; d < 7; ++d)
        html += std::string("<th") + (d == today ? " class=\"now\"" : "") + ">" + days[size_t(d)]
            + "</th>";
    html += "</tr></thead><tbody>";
    for (const Slot &slot : kProgramme) {
        html += std::string("<tr><th>") + slot.time + "</th>";
        for (int d = 0; d < 7; ++d) {
            const std::string show = slot.shows[size_t(d)];
            // A show without a bar has no presenter: find returns npos, substr(0, npos) keeps the
            // whole name and no small line is added; "Name|Host" gives the name with the host on a
            // muted second line.
            const auto bar = show.find('|');
            html += std::string("<td") + (d == today ? " class=\"now\"" : "") + ">"
                + escape(show.substr(0, bar));
            if (bar != std::string::npos)
                html += "<small>" + escape(show.substr(bar + 1)) + "</small>";
            html += "</td>";
        }
        html += "</tr>";
    }
    return html + "</tbody></table>";
}

// Formats an epoch second as 24-hour local clock time; the eight characters and terminator fit the
// 16-byte buffer.
std::string clockTime(int64_t epochSeconds)
{
    const std::time_t t = std::time_t(epochSeconds);
    std::tm local {};
    localtime_r(&t, &local);
    char buf[16];
    std::strftime(buf, sizeof buf, "%H:%M:%S", &local);
    return buf;
}

} // namespace

// The subtitle comes from the profile's content map and is empty when that key is absent.
std::string schedulePage(const Profile &p)
{
    return page(p.productName + " schedule",
        "<h1>" + escape(p.productName) + " weekly programme</h1><p class=\"sub\">"
            + escape(p.contentValue("scheduleSubtitle")) + "</p>" + scheduleTable());
}

// Lists up to 20 plays before the one on air, newest first, leaving the current play out. Each
// step locates the frame just before the current start, which lies in the previous play, and that
// play's start becomes the next starting point; the walk also stops at stream frame 0, so nothing
// from before the stream's first frame appears.
std::string historyPage(const Station &s)
{
    std::string items;
    int64_t frame = s.playlist.locate(s.clock.liveFrame()).startFrame;
    for (int i = 0; i < 20 && frame > 0; ++i) {
        const auto pos = s.playlist.locate(frame - 1);
        const Track &t = s.playlist.tracks()[pos.track];
        // Covers are addressed on the radio server's origin by song id, not on the site serving
        // this page.
        const std::string art
            = s.profile.radioServer.origin + "/api/station/ilvo-fm/art/" + t.songId + ".png";
        // The time shown is when that play began, mapped from its start frame through the station
        // clock.
        items += "<li><img alt=\"\" src=\"" + escape(art) + "\"><div class=\"t\"><b>"
            + escape(t.recipe->title) + "</b><span>" + escape(t.recipe->artist)
            + "</span></div><time>" + clockTime(s.clock.epochMsOfFrame(pos.startFrame) / 1000)
            + "</time></li>";
        frame = pos.startFrame;
    }
    return page(s.profile.productName + " history",
        "<h1>Recently played on " + escape(s.profile.productName) + "</h1><ol class=\"tracks\">"
            + items + "</ol>",
        "<meta http-equiv=\"refresh\" content=\"30\">");
}

// Every profile value passes through escape, and a content, contact or social key the profile
// lacks becomes an empty string, so the page still renders with blanks; the schedule table is the
// same one the schedule page uses.
std::string websitePage(const Profile &p)
{
    const std::string name = escape(p.productName);
    const std::string body = "<h1>" + name + " · " + escape(p.tagline) + "</h1><p class=\"sub\">"
        + escape(p.contentValue("genre")) + "</p><p>" + escape(p.contentValue("mission"))
        + "</p><h2 id=\"schedule\">Schedule</h2>" + scheduleTable()
        + "<h2 id=\"events\">Events</h2><p>Valley Nights Live, Fridays from 20:00 in the town "
          "square. Folk in the Square, Sundays from 14:00.</p>"
          "<h2 id=\"partners\">Partners</h2><p>Marlo's Music Shop · Tidewater Tea Rooms</p>"
          "<h2 id=\"contact\">Contact</h2><p>"
        + escape(p.contactValue("phone")) + " · " + escape(p.contactValue("email")) + "<br>"
        + escape(p.contactValue("address")) + "</p><p><a href=\"" + escape(p.socialValue("hosting"))
        + "\"><img alt=\"Hosting\" src=\"/hosting-badge.png\" width=\"240\" height=\"72\"></a></p>"
        + "<p><small>" + escape(p.contentValue("copyright")) + "</small></p>";
    return page(p.productName, body);
}

// The requested file name is only echoed, escaped, in the heading; nothing is read from disk.
std::string downloadPage(const Profile &p, const std::string &file)
{
    return page(p.productName + " download",
        "<h1>Download " + escape(file)
            + "</h1><p class=\"sub\">This demo site offers no real "
              "installer; a release would start downloading here.</p>");
}

} // namespace demo
