#!/usr/bin/env bash
# Draws the intro video (a few seconds of title animation: the truck on a moving road
# under the game's name) into content/video/Brenvik.mp4 with ffmpeg's filters only.
# Run from anywhere; needs ffmpeg with libx264 and the DejaVu fonts.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/content/video/Brenvik.mp4"
bold=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
sans=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
for f in "$bold" "$sans"; do
  [ -f "$f" ] || { echo "missing font $f (fonts-dejavu-core)" >&2; exit 1; }
done
command -v ffmpeg >/dev/null || { echo "ffmpeg is not installed" >&2; exit 1; }
mkdir -p "$(dirname "$out")"

W=640 H=360 SECONDS_LONG=4
dashes="▬▬▬      ▬▬▬      ▬▬▬      ▬▬▬      ▬▬▬      ▬▬▬      ▬▬▬      ▬▬▬"
hills="▲        ▲    ▲          ▲       ▲         ▲    ▲          ▲       ▲"

# Sky to dusk, far hills drifting, the road with its dashes running left, the truck
# (trailer, cab, window, wheels) standing in the middle, the title fading in.
filter="\
drawbox=x=0:y=0:w=$W:h=250:color=0x20324f@1:t=fill,\
drawbox=x=0:y=150:w=$W:h=100:color=0x3b4f73@1:t=fill,\
drawtext=fontfile=$sans:text='$hills':fontsize=64:fontcolor=0x1c2a3f:x=-mod(t*30\,160):y=190,\
drawbox=x=0:y=250:w=$W:h=110:color=0x2a2a2e@1:t=fill,\
drawbox=x=0:y=250:w=$W:h=4:color=0xd9b44a@1:t=fill,\
drawtext=fontfile=$sans:text='$dashes':fontsize=28:fontcolor=0xe8e8e8:x=-mod(t*260\,200):y=292,\
drawbox=x=150:y=170:w=230:h=80:color=0xc8ccd4@1:t=fill,\
drawbox=x=150:y=170:w=230:h=6:color=0x9aa0aa@1:t=fill,\
drawbox=x=384:y=190:w=96:h=60:color=0xd1462f@1:t=fill,\
drawbox=x=430:y=198:w=40:h=24:color=0x9fd3ff@1:t=fill,\
drawbox=x=150:y=244:w=330:h=8:color=0x111111@1:t=fill,\
drawtext=fontfile=$sans:text='●':fontsize=46:fontcolor=0x0c0c0c:x=168:y=228,\
drawtext=fontfile=$sans:text='●':fontsize=46:fontcolor=0x0c0c0c:x=208:y=228,\
drawtext=fontfile=$sans:text='●':fontsize=46:fontcolor=0x0c0c0c:x=318:y=228,\
drawtext=fontfile=$sans:text='●':fontsize=46:fontcolor=0x0c0c0c:x=420:y=228,\
drawtext=fontfile=$bold:text='Transport Cadet':fontsize=56:fontcolor=white:borderw=3:bordercolor=0x101010:\
x=(w-text_w)/2:y=48:alpha='min(1,max(0,(t-0.3)/0.8))',\
drawtext=fontfile=$sans:text='deliver on time':fontsize=22:fontcolor=0xf0d27a:\
x=(w-text_w)/2:y=118:alpha='min(1,max(0,(t-1.2)/0.8))',\
fade=t=in:st=0:d=0.4,fade=t=out:st=$((SECONDS_LONG - 1)).5:d=0.5"

ffmpeg -hide_banner -loglevel error -y \
  -f lavfi -i "color=c=black:s=${W}x${H}:r=25:d=$SECONDS_LONG" \
  -vf "$filter" -c:v libx264 -preset slow -crf 30 -pix_fmt yuv420p -movflags +faststart -an "$out"
echo "wrote $out ($(stat -c %s "$out") bytes)"
