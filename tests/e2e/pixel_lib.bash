# Pixel helpers of the e2e scripts, sourced by them.

# Colour "r g b" of pixel x,y of a picture file.
file_pixel() {
    convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- 2>/dev/null |
        sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' | head -1
}

close_to() { # "r g b" "r g b": every channel within 16
    local a=($1) b=($2)
    [ ${#a[@]} -eq 3 ] && [ ${#b[@]} -eq 3 ] || return 1
    for i in 0 1 2; do
        local d=$((a[i] - b[i]))
        [ ${d#-} -le 16 ] || return 1
    done
}
