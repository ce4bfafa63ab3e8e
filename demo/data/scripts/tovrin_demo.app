// The sample presentation: one episode, written in the program, whose file lists the scenes.
application tovrin_demo
{
    name = TovrinDemo
    episodestart = tovrin_demo
    episode tovrin_demo
    {
        import = tovrin_demo.epi
    }
}
