#!/usr/bin/env bash
# Installs what building and running need and is not there yet: Debian
# packages (apt-get, through sudo when not root) and the npm packages of every
# folder with a package-lock.json. Quick when everything is present.
#   --test     also what the tests run on (a private display, window manager,
#              tray, audio server and browser)
#   --bench    also the native player the benchmarks compare with (implies --test)
#   --package  also what building the Debian package runs
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  # build
  cmake ninja-build pkg-config clang clang-format clang-tidy libclang-rt-14-dev
  qt6-base-dev qt6-declarative-dev qt6-webengine-dev qt6-webengine-dev-tools qt6-webchannel-dev
  libqt6webenginecore6-bin libbrotli-dev libice-dev libxcb1-dev
  # the X session manager stand-in of the tests (tests/e2e/xsmp): found when the
  # build folder is configured, so it comes with the build's packages
  libsm-dev
  # demo station and its media
  libcpp-httplib-dev lame ffmpeg imagemagick
  # the player hands links and mail addresses to the desktop through xdg-open
  xdg-utils
)
test_packages=(
  # display, window manager, tray, audio, browser
  xvfb xauth x11-utils x11-apps xdotool wmctrl openbox metacity trayer
  pulseaudio pulseaudio-utils chromium dbus-daemon dbus-bin
  # a StatusNotifierItem watcher and panel, as KDE and GNOME's extension are
  haskell-status-notifier-item-utils haskell-gtk-sni-tray-utils
  # the desktop files' checks
  desktop-file-utils appstream librsvg2-bin
)
for option in "$@"; do
  case $option in
    --test) packages+=("${test_packages[@]}") ;;
    --bench) packages+=("${test_packages[@]}" goodvibes dbus) ;;
    # `file` is what CPack's dependency scan runs
    --package) packages+=(dpkg-dev file) ;;
    *) echo "setup: unknown option $option" >&2; exit 2 ;;
  esac
done

# The UI build (Vite 7) needs Node 20.19 or later; an older one (Debian 12's own
# package is 18) would fail half-way through the build with a cryptic error.
node_too_old() {
  echo "setup: the UI build needs Node.js 20.19 or later (22 LTS works), and $1." >&2
  echo "setup: install a newer Node.js (nodejs.org, or NodeSource's Debian packages), then run make again." >&2
  exit 1
}
sudo=()
if [[ $(id -u) != 0 ]]; then
  sudo=(sudo)
fi
updated=false
if ! command -v node >/dev/null; then
  # Checked before anything is installed: Debian 12's own package is too old.
  "${sudo[@]}" apt-get update -qq
  updated=true
  candidate=$(LC_ALL=C apt-cache policy nodejs 2>/dev/null | sed -n 's/^ *Candidate: //p')
  if [[ -z $candidate || $candidate == "(none)" ]] || ! dpkg --compare-versions "$candidate" ge 20.19; then
    node_too_old "this system offers ${candidate:-no} nodejs package"
  fi
  packages+=(nodejs)
  # NodeSource's package brings npm itself, and conflicts with Debian's.
  if ! LC_ALL=C apt-cache show "nodejs=$candidate" 2>/dev/null | grep -Eq '^Provides:.*\bnpm\b'; then
    packages+=(npm)
  fi
elif ! command -v npm >/dev/null; then
  packages+=(npm)
fi

# One dpkg-query for all: lines "<package> <status>" for the known ones.
declare -A status=()
while read -r name state; do
  status[${name%%:*}]=$state
done < <(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for package in "${packages[@]}"; do
  [[ ${status[$package]:-} == ii* ]] || missing+=("$package")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  $updated || "${sudo[@]}" apt-get update -qq
  # Never at the cost of what is installed: on a desktop whose sound runs on
  # PipeWire, PulseAudio (for the tests) would replace pipewire-audio and take
  # the desktop's own packages with it.
  if ! "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
      apt-get install -y -qq --no-install-recommends --no-remove "${missing[@]}"; then
    echo "setup: apt-get could not install ${missing[*]} without removing installed packages" >&2
    echo "setup: (or it failed for another reason, said above); nothing was removed." >&2
    exit 1
  fi
fi

if ! node -e 'const [a, b] = process.versions.node.split(".").map(Number); process.exit(a > 20 || (a === 20 && b >= 19) ? 0 : 1)'; then
  node_too_old "this one is $(node --version)"
fi

# npm packages: ui/ and any other folder of ours with its own lock file.
while IFS= read -r lock; do
  cmake -DDIR="$(dirname "$lock")" -P "$root/scripts/npm-ci.cmake"
done < <(find "$root" \( -name node_modules -o -name dist -o -name '.git' -o -path "$root/build*" \) \
  -prune -o -name package-lock.json -print | sort)
