// The sample presentation: one episode, written in the program, whose file lists the scenes; a theme
// plays from the start.
application tovrin_demo
{
    name = TovrinDemo
    episodestart = tovrin_demo
    // The music is made at 44.1 kHz: mixed at its own rate it keeps its highs.
    audio_rate = 44100
    music theme
    {
        filename = theme.ogg
    }
    episode tovrin_demo
    {
        import = tovrin_demo.epi
    }
}
