-- An open way into a close-up: sparks rising from the effect's source point ("dPos") in its
-- colour ("dColor") and size ("dScale"), fading as they go. They come
-- only while the effect generates ("gActive" not false), "particles" of
-- them a second. Written by tools/make_sample_content.
RequireVelocity()
pLife = Allocate(1)
SetNumParticles(200)
SetTexture("star2.png")
SetBlendMode(kBlendAdditiveAlpha)

pPosition:Init(dPos + f2dRadius(12))
pVelocity:Init(Vec2(fRange(-30, 30), fRange(-40, 10)))
pColor:Init(dColor * 1)
pScale:Init(dScale * fRange(0.7, 1.3))
pLife:Init(fRange(0.6, 1.0))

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
