application demo
{
	title = TovrinDemo
	first_episode = e1
	size = 800,600
}

episode e1
{
	file = episode1.epi
	scene s1
	{
		file = scenes\intro.scn
	}
}
