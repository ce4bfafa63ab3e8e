# Shared by the authoring tools' tests: make_presentation DIR writes a small presentation of two
# scenes, its pictures, sprite and sound made with qimtool ($tool). The first scene shows a picture
# and a button that leads to the second; the second shows another picture and plays a 3D scene
# whose box turns.
make_presentation() {
    local dir="$1"
    mkdir -p "$dir/scripts" "$dir/images" "$dir/sprites" "$dir/sounds" || return 1
    "$tool" picture "$dir/images/first.jpg" 3 --size 640x480 >/dev/null &&
        "$tool" picture "$dir/images/second.jpg" 7 --size 640x480 >/dev/null &&
        for style in std glow click; do
            "$tool" label "$dir/next-$style.bmp" "Next" --size 128x40 --style "$style" >/dev/null || return 1
        done &&
        "$tool" sprite make "$dir/sprites/next.spr" --frame std "$dir/next-std.bmp" --frame glow "$dir/next-glow.bmp" \
            --frame click "$dir/next-click.bmp" --event STD 0 --event GLOW 1 --event CLICK 2 >/dev/null &&
        "$tool" wav "$dir/sounds/click.wav" --voice soft C5:60 >/dev/null || return 1
    rm -f "$dir"/next-*.bmp
    # The configuration file (the observer's place) named after the application; without it the
    # engine starts with a warning.
    : >"$dir/ShowTest.ini"
    cat >"$dir/scripts/show.app" <<'SCRIPT'
application show
{
    name = ShowTest
    width = 640
    height = 480
    episodestart = main
    episode main
    {
        import = main.epi
    }
}
SCRIPT
    cat >"$dir/scripts/main.epi" <<'SCRIPT'
episode main
{
    scenestart = first
    scene first
    {
        import = first.scn
    }
    scene second
    {
        import = second.scn
    }
}
SCRIPT
    cat >"$dir/scripts/first.scn" <<'SCRIPT'
scene first
{
    method mth_init
    {
        code init
        {
            APP.SETBKG(first.jpg)
        }
    }
    method mth_next
    {
        code go
        {
            APP.GOTOSCENE(second)
        }
    }
    sound click
    {
        filename = click.wav
    }
    sprite next
    {
        filename = next.spr
        pos = 480,400
    }
    button next
    {
        sprite = next
        snd_click = click
        mth_click = mth_next
    }
}
SCRIPT
    cat >"$dir/scripts/second.scn" <<'SCRIPT'
scene second
{
    method mth_init
    {
        code init
        {
            APP.SETBKG(second.jpg);spinner.PLAY()
        }
    }
    scene3d spinner
    {
        light sun
        {
        }
        shape box
        {
            primitive = box
            size = 1.2,1.2,1.2
            colour = 0.9,0.3,0.2
            pos = 0,0,5
            rot = 20,0,0
            spin = 0,90,0
        }
    }
}
SCRIPT
}
