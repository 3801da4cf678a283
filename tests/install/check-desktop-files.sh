#!/usr/bin/env bash
# The files a desktop reads about the player, as the build generated them:
#   check-desktop-files.sh <entry.desktop> <metainfo.xml> <scalable.svg> <station-icon.png>
# The desktop entry and the AppStream metainfo must pass their validators
# without a warning; the vector icon must still look like the station icon.
set -uo pipefail
entry=$1 metainfo=$2 svg=$3 png=$4
status=0

# The entry follows version 1.5 of the format for SingleMainWindow. Debian 12's
# desktop-file-validate (0.26) predates 1.5 and reports exactly these two lines
# for it; anything else it says, error or warning, fails the check.
out=$(desktop-file-validate "$entry" 2>&1)
rest=$(grep -v -F \
  -e "error: value \"1.5\" for key \"Version\" in group \"Desktop Entry\" is not a known version" \
  -e "error: file contains key \"SingleMainWindow\" in group \"Desktop Entry\", but keys extending the format should start with \"X-\"" \
  <<<"$out")
if [[ -n $rest ]]; then
  echo "desktop-file-validate $entry:"
  echo "$out"
  status=1
fi

if ! out=$(appstreamcli validate --no-net --no-color "$metainfo" 2>&1); then
  echo "appstreamcli validate $metainfo:"
  echo "$out"
  status=1
fi

# Rendered at 512 px beside the 512 px PNG: anti-aliasing and gradient
# rounding stay well under 5 % RMSE; a different drawing does not.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
compare=$(command -v compare || true)
if ! rsvg-convert -w 512 -h 512 "$svg" -o "$tmp/svg.png"; then
  echo "rsvg-convert cannot render $svg"
  status=1
elif [[ -z $compare ]]; then
  echo "ImageMagick's compare is missing"
  status=1
else
  # compare prints "<absolute> (<normalised>)" and exits 1 when the images differ.
  metric=$("$compare" -metric RMSE "$tmp/svg.png" "$png" null: 2>&1 >/dev/null || true)
  normalised=$(sed -n 's/.*(\([0-9.e+-]*\)).*/\1/p' <<<"$metric")
  if [[ -z $normalised ]] || ! awk -v d="$normalised" 'BEGIN { exit !(d < 0.05) }'; then
    echo "$svg drawn at 512 px differs from $png: RMSE $metric"
    status=1
  fi
fi
exit $status
