// The sample presentation: one episode, written in the program, whose file lists the scenes; a theme
// plays from the start.
application tovrin_demo
{
    name = TovrinDemo
    episodestart = tovrin_demo
    music theme
    {
        filename = theme.wav
        type = wav
    }
    episode tovrin_demo
    {
        import = tovrin_demo.epi
    }
}
