-- The message of a path gone wrong (water that misses the drain, current
-- that shorts): sparks that sputter out of the effect's source point
-- ("dPos") in its colour ("dColor") and size ("dScale"), dull and sinking,
-- gone within a third of a second. They come only while the effect
-- generates ("gActive" not false), "particles" of them a second.
RequireVelocity()
pLife = Allocate(1)
SetNumParticles(200)
SetTexture("spark.png")
SetBlendMode(kBlendAdditiveAlpha)

pPosition:Init(dPos + f2dRadius(6))
pVelocity:Init(Vec2(fRange(-40, 40), fRange(-20, 40)))
pColor:Init(dColor * 0.7)
pScale:Init(dScale * fRange(0.6, 1.0))
pLife:Init(fRange(0.2, 0.35))

SetUpGravity(120)
pPosition:Anim(pPosition + fTimeScale(pVelocity))
pLife:Anim(pLife - fTimeScale(1))
pColor:Anim(fAlpha(pColor, pLife * 3))
Anim(fExpire(fLess(pLife, 0)))

local emit = NewParticleGenerator()

function Update(seconds)
    if gActive ~= false then
        CreateParticles(emit(math.max(particles or 25, 1), seconds * 1000))
    end
end
