-- The completion message of a mechanism (the viper pit), for now the other
-- puzzles' sparks: sparks thrown out from the effect's source point ("dPos") in its colour
-- ("dColor") and size ("dScale"), fading out over about half a second. They
-- come only while the effect generates ("gActive" not false), "particles" of
-- them a second, twice that at most alive.
RequireVelocity()
pLife = Allocate(1)
SetNumParticles(200)
SetTexture("spark.png")
SetBlendMode(kBlendAdditiveAlpha)

pPosition:Init(dPos + f2dRadius(3))
pVelocity:Init(Vec2(fRange(-50, 50), fRange(-70, 30)))
pColor:Init(dColor * 1)
pScale:Init(dScale * fRange(0.7, 1.3))
pLife:Init(fRange(0.4, 0.6))

SetUpGravity(60)
pPosition:Anim(pPosition + fTimeScale(pVelocity))
pLife:Anim(pLife - fTimeScale(1))
pColor:Anim(fAlpha(pColor, pLife * 2))
Anim(fExpire(fLess(pLife, 0)))

local emit = NewParticleGenerator()

function Update(seconds)
    if gActive ~= false then
        CreateParticles(emit(math.max(particles or 25, 1), seconds * 1000))
    end
end
