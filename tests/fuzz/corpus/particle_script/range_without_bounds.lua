Init(fRange())
SetNumParticles(4)
CreateParticles(4)
