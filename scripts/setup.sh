#!/usr/bin/env bash
# Installs what building, running and testing need and is not there yet:
# Debian packages (apt-get, through sudo when not root) and the npm packages of
# every folder with a package-lock.json. Quick when everything is present.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  # build
  cmake ninja-build pkg-config clang clang-format clang-tidy libclang-rt-14-dev
  qt6-base-dev qt6-declarative-dev qt6-webengine-dev qt6-webengine-dev-tools qt6-webchannel-dev
  libqt6webenginecore6-bin libbrotli-dev libice-dev
  # demo station and its media
  libcpp-httplib-dev lame ffmpeg imagemagick
  # tests: display, window manager, tray, audio, browser
  xvfb xauth x11-utils x11-apps xdotool wmctrl openbox trayer
  pulseaudio pulseaudio-utils chromium xdg-utils dbus-daemon dbus-bin
  # tests: the X session manager stand-in (tests/e2e/xsmp)
  libsm-dev
  # packaging checks; `file` is what CPack's dependency scan runs
  desktop-file-utils appstream librsvg2-bin dpkg-dev file
)
# `--bench`: also the native player the benchmarks compare with.
if [[ ${1:-} == --bench ]]; then
  packages+=(goodvibes dbus)
fi
if ! command -v node >/dev/null; then
  packages+=(nodejs npm)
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
  sudo=()
  if [[ $(id -u) != 0 ]]; then
    sudo=(sudo)
  fi
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The UI build (Vite 7) needs Node 20.19 or later; an older one (Debian 12's own
# package is 18) would fail half-way through the build with a cryptic error.
if ! node -e 'const [a, b] = process.versions.node.split(".").map(Number); process.exit(a > 20 || (a === 20 && b >= 19) ? 0 : 1)'; then
  echo "setup: Node.js $(node --version) is too old; the UI build needs 20.19 or later (22 LTS works)." >&2
  exit 1
fi

# npm packages: ui/ and any other folder of ours with its own lock file.
while IFS= read -r lock; do
  cmake -DDIR="$(dirname "$lock")" -P "$root/scripts/npm-ci.cmake"
done < <(find "$root" \( -name node_modules -o -name dist -o -name '.git' -o -path "$root/build*" \) \
  -prune -o -name package-lock.json -print | sort)
