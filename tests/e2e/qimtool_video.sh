#!/usr/bin/env bash
# Videos in a presentation made here, with a clip made by ffmpeg's generators: `qimtool render`
# shows the colour due at each second (red, green, blue), `qimtool info` describes the clip and
# `qimtool check` knows the video's keys and reports a clip it cannot open.
set -u
. "$(dirname "$0")/qimtool_lib.bash"
. "$(dirname "$0")/pixel_lib.bash"
export SDL_AUDIODRIVER=dummy

show="$work/show"
mkdir -p "$show/scripts" "$show/videos"
ffmpeg -loglevel error -y -f lavfi \
    -i "color=c=red:s=160x120:r=10:d=1[a];color=c=lime:s=160x120:r=10:d=1[b];color=c=blue:s=160x120:r=10:d=1[c];[a][b][c]concat=n=3[out0]" \
    -f lavfi -i "sine=f=440:r=48000:d=3" -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -c:a libopus \
    "$show/videos/Colours.webm" || { fail "ffmpeg could not make the clip"; exit 1; }
: >"$show/VideoTest.ini"
cat >"$show/scripts/show.app" <<'SCRIPT'
application show
{
    name = VideoTest
    width = 640
    height = 480
    episodestart = main
    episode main
    {
        import = main.epi
    }
}
SCRIPT
cat >"$show/scripts/main.epi" <<'SCRIPT'
episode main
{
    scenestart = movie
    scene movie
    {
        import = movie.scn
    }
}
SCRIPT
cat >"$show/scripts/movie.scn" <<'SCRIPT'
scene movie
{
    method mth_done
    {
        code c
        {
            APP.SHOWCURSOR()
        }
    }
    video intro
    {
        filename = colours.webm
        pos = 100,50
        size = 320,240
        autoplay = TRUE
        volume = 80
        mth_end = mth_done
    }
}
SCRIPT

# The colour at the middle of the video's rectangle, and the frame outside it stays black.
for case in "0.9 255 0 0" "1 0 255 0" "1.5 0 255 0" "2 0 0 255"; do
    set -- $case
    expect_status 0 "render at $1 s" "$tool" render "$show" --at "$1" --png "$work/at.png"
    close_to "$(file_pixel "$work/at.png" 260 170)" "$2 $3 $4" ||
        fail "at $1 s the video shows $(file_pixel "$work/at.png" 260 170), not $2 $3 $4"
    close_to "$(file_pixel "$work/at.png" 20 20)" "0 0 0" || fail "at $1 s outside the video is not black"
done
cp "$work/at.png" "$work/first.png"
expect_status 0 "the render at 2 s again" "$tool" render "$show" --at 2 --png "$work/again.png"
cmp -s "$work/again.png" "$work/first.png" || fail "two renders of the same time differ"

expect_status 0 "info on the clip" "$tool" info "$show/videos/Colours.webm"
grep -q '"kind": "video", "container": "matroska,webm", "video_codec": "vp9", "audio_codec": "opus", "width": 160, "height": 120, "frame_rate": 10.000, "duration": [23]\.[09]' "$work/out" ||
    fail "info: $(cat "$work/out")"
printf 'garbage' >"$work/bad.webm"
expect_status 1 "info on a damaged clip" "$tool" info "$work/bad.webm"

expect_status 0 "check of the presentation" "$tool" check "$show"
grep -qi "webm" "$work/out" "$work/err" && fail "check complains about a good video: $(cat "$work/out" "$work/err")"
sed -i 's/volume = 80/volume = 80\n        speed = 2/; s/mth_end = mth_done/mth_end = mth_gone/' "$show/scripts/movie.scn"
printf 'garbage' >"$show/videos/broken.webm"
sed -i 's/^}$/    video other\n    {\n        filename = broken.webm\n    }\n}/' "$show/scripts/movie.scn"
"$tool" check "$show" >"$work/out" 2>"$work/err"
report="$(cat "$work/out" "$work/err")"
grep -q "speed" <<<"$report" || fail "check does not warn about an unknown key: $report"
grep -q "mth_gone" <<<"$report" || fail "check does not report the missing end method: $report"
grep -qi "broken.webm" <<<"$report" || fail "check does not report the clip it cannot open: $report"

[ "$failures" -eq 0 ] && echo "qimtool video: all cases passed"
exit $((failures > 0))
