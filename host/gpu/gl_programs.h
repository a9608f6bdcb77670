#pragma once

// The GLSL of the device: the fixed pipeline, one program whose uniforms
// choose the vertex layout, lighting, flat shading, the stage-0 combiner and
// the alpha test; the 2D program, which does only what most 2D draws need;
// and the toon program, which shades meshes per pixel from a ramp texture.
namespace host::gpu {

constexpr int kMaxLights = 4;

inline const char* const kFixedVertexShader = R"(#version 330 core
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUV;

// 0 mesh (position, normal, uv), 1 coloured, 2 pre-transformed in target pixels.
uniform int uFormat;
uniform mat4 uWorldViewProjection;
uniform mat4 uWorldView;
uniform mat3 uNormalMatrix;
// Half a pixel in clip units (1 / viewport width, 1 / viewport height) and
// the y flip of the target.
uniform vec3 uPixel;
// Target pixels to the viewport's clip space: x and y of the viewport less
// half a pixel, 2 / width, 2 / height.
uniform vec4 uScreen;

uniform bool uLighting;
uniform bool uSpecularEnable;
uniform vec4 uAmbient;
// Diffuse, ambient, specular, emissive, (power, -, -, -).
uniform vec4 uMaterial[5];
uniform int uLightCount;
// Camera space; the position's w is the light type (1 point, 2 spot, 3 directional).
uniform vec4 uLightPosition[4];
uniform vec3 uLightDirection[4];
uniform vec3 uLightDiffuse[4];
uniform vec3 uLightSpecular[4];
uniform vec3 uLightAmbient[4];
// Attenuation 0, 1, 2 and range.
uniform vec4 uLightAttenuation[4];
// Cosines of half the inner and outer cone, falloff.
uniform vec3 uLightCone[4];

out vec4 vColor;
flat out vec4 vFlatColor;
out vec3 vSpecular;
flat out vec3 vFlatSpecular;
out vec2 vUV;

void Lighting(vec3 P, vec3 N, out vec4 colour, out vec3 specular)
{
    vec3 ambient = uAmbient.rgb;
    vec3 diffuse = vec3(0.0);
    vec3 shine = vec3(0.0);
    vec3 V = normalize(-P);
    for (int i = 0; i < uLightCount; ++i) {
        int type = int(uLightPosition[i].w);
        vec3 L;
        float attenuation = 1.0;
        if (type == 3) {
            L = -normalize(uLightDirection[i]);
        } else {
            vec3 toLight = uLightPosition[i].xyz - P;
            float dist = length(toLight);
            if (dist > uLightAttenuation[i].w)
                continue;
            L = dist > 0.0 ? toLight / dist : vec3(0.0, 0.0, 1.0);
            vec3 a = uLightAttenuation[i].xyz;
            attenuation = 1.0 / max(a.x + a.y * dist + a.z * dist * dist, 1e-30);
            if (type == 2) {
                float rho = dot(normalize(uLightDirection[i]), -L);
                vec3 cone = uLightCone[i];
                if (rho <= cone.y)
                    attenuation = 0.0;
                else if (rho <= cone.x)
                    attenuation *= pow((rho - cone.y) / (cone.x - cone.y), cone.z);
            }
        }
        ambient += attenuation * uLightAmbient[i];
        diffuse += attenuation * uLightDiffuse[i] * max(dot(N, L), 0.0);
        if (uSpecularEnable) {
            float nh = max(dot(N, normalize(V + L)), 0.0);
            float power = uMaterial[4].x;
            shine += attenuation * uLightSpecular[i] * (power > 0.0 ? pow(nh, power) : 1.0);
        }
    }
    colour = vec4(clamp(uMaterial[3].rgb + uMaterial[1].rgb * ambient + uMaterial[0].rgb * diffuse, 0.0, 1.0),
                  clamp(uMaterial[0].a, 0.0, 1.0));
    specular = clamp(uMaterial[2].rgb * shine, 0.0, 1.0);
}

void main()
{
    vec4 clip;
    if (uFormat == 2) {
        float w = aPosition.w != 0.0 ? 1.0 / aPosition.w : 1.0;
        clip = vec4(((aPosition.x - uScreen.x) * uScreen.z - 1.0) * w,
                    (1.0 - (aPosition.y - uScreen.y) * uScreen.w) * w, aPosition.z * w, w);
    } else {
        clip = uWorldViewProjection * vec4(aPosition.xyz, 1.0);
        clip.x += clip.w * uPixel.x;
        clip.y -= clip.w * uPixel.y;
    }
    clip.y *= uPixel.z;
    clip.z = 2.0 * clip.z - clip.w;
    gl_Position = clip;

    vec4 colour = vec4(1.0);
    vec3 specular = vec3(0.0);
    if (uFormat != 0)
        colour = aColor;
    else if (uLighting)
        Lighting((uWorldView * vec4(aPosition.xyz, 1.0)).xyz, uNormalMatrix * aNormal, colour, specular);
    vColor = colour;
    vFlatColor = colour;
    vSpecular = specular;
    vFlatSpecular = specular;
    vUV = aUV;
}
)";

inline const char* const kFixedFragmentShader = R"(#version 330 core
in vec4 vColor;
flat in vec4 vFlatColor;
in vec3 vSpecular;
flat in vec3 vFlatSpecular;
in vec2 vUV;

uniform sampler2D uTexture;
uniform bool uFlat;
uniform bool uSpecularEnable;
// Operation, first and second argument of stage 0 (1 disable, 2 first,
// 3 second, 4 product; arguments 0 and 1 diffuse, 2 texture, 3 factor).
uniform ivec3 uColorStage;
uniform ivec3 uAlphaStage;
uniform vec4 uTextureFactor;
uniform bool uAlphaTest;
uniform int uAlphaFunc;
uniform float uAlphaRef;

out vec4 fragColor;

vec4 Argument(int arg, vec4 diffuse, vec4 texel)
{
    if (arg == 2)
        return texel;
    if (arg == 3)
        return uTextureFactor;
    return diffuse;
}

vec4 Combine(ivec3 stage, vec4 diffuse, vec4 texel)
{
    if (stage.x == 1)
        return diffuse;
    vec4 first = Argument(stage.y, diffuse, texel);
    if (stage.x == 2)
        return first;
    vec4 second = Argument(stage.z, diffuse, texel);
    if (stage.x == 3)
        return second;
    return first * second;
}

bool Passes(float value, int func, float ref)
{
    if (func == 1) return false;
    if (func == 2) return value < ref;
    if (func == 3) return value == ref;
    if (func == 4) return value <= ref;
    if (func == 5) return value > ref;
    if (func == 6) return value != ref;
    if (func == 7) return value >= ref;
    return true;
}

void main()
{
    vec4 diffuse = uFlat ? vFlatColor : vColor;
    vec4 texel = texture(uTexture, vUV);
    vec4 colour = vec4(Combine(uColorStage, diffuse, texel).rgb, Combine(uAlphaStage, diffuse, texel).a);
    if (uSpecularEnable)
        colour.rgb = min(colour.rgb + (uFlat ? vFlatSpecular : vSpecular), vec3(1.0));
    if (uAlphaTest && !Passes(floor(clamp(colour.a, 0.0, 1.0) * 255.0 + 0.5), uAlphaFunc, uAlphaRef))
        discard;
    fragColor = colour;
}
)";

// The 2D program: draws with coloured or pre-transformed vertices whose
// stage-0 colour is texture x vertex colour, where the alpha test would
// change nothing. Everything the fixed program does to place such a vertex
// (the transforms, the half-pixel shift, the target's flip, the depth range
// or the target-pixel mapping) is one matrix; pre-transformed vertices keep
// their w as 1 / rhw, which coloured ones (given three components) have as 1.
inline const char* const kLeanVertexShader = R"(#version 330 core
layout(location = 0) in vec4 aPosition;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUV;

uniform mat4 uTransform;

out vec4 vColor;
out vec2 vUV;

void main()
{
    float rhw = aPosition.w != 0.0 ? aPosition.w : 1.0;
    gl_Position = (uTransform * vec4(aPosition.xyz, 1.0)) / rhw;
    vColor = aColor;
    vUV = aUV;
}
)";

// The alpha is the product of the terms the stage takes: 1 in uAlphaTerms
// takes the texel's, the vertex colour's or the texture factor's alpha, 0
// leaves it out. A mix rather than a branch: every pixel runs the same code.
inline const char* const kLeanFragmentShader = R"(#version 330 core
in vec4 vColor;
in vec2 vUV;

uniform sampler2D uTexture;
uniform vec3 uAlphaTerms;
uniform float uFactorAlpha;

out vec4 fragColor;

void main()
{
    vec4 texel = texture(uTexture, vUV);
    float alpha = mix(1.0, texel.a, uAlphaTerms.x) * mix(1.0, vColor.a, uAlphaTerms.y) *
                  mix(1.0, uFactorAlpha, uAlphaTerms.z);
    fragColor = vec4(texel.rgb * vColor.rgb, alpha);
}
)";

// Toon shading of mesh vertices. The constants are those of ToonShading:
// uVertex 0..3 the transposed world x view x projection, 4..6 the rows the
// normal is dotted with, 7 and 8 the light directions; the directions travel
// to the pixel stage as the texture coordinates would.
inline const char* const kToonVertexShader = R"(#version 330 core
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 3) in vec2 aUV;

uniform vec4 uVertex[9];
// As the fixed program's: half a pixel in clip units and the target's y flip.
uniform vec3 uPixel;

out vec3 vNormal;
flat out vec3 vLight0;
flat out vec3 vLight1;
out vec2 vUV;

void main()
{
    vec4 p = vec4(aPosition.xyz, 1.0);
    vec4 clip = vec4(dot(p, uVertex[0]), dot(p, uVertex[1]), dot(p, uVertex[2]), dot(p, uVertex[3]));
    clip.x += clip.w * uPixel.x;
    clip.y -= clip.w * uPixel.y;
    clip.y *= uPixel.z;
    clip.z = 2.0 * clip.z - clip.w;
    gl_Position = clip;

    vec3 n = vec3(dot(aNormal, uVertex[4].xyz), dot(aNormal, uVertex[5].xyz), dot(aNormal, uVertex[6].xyz));
    float len = length(n);
    vNormal = len > 0.0 ? n / len : n;
    vLight0 = uVertex[7].xyz;
    vLight1 = uVertex[8].xyz;
    vUV = aUV;
}
)";

// Stage 0 the normalisation cube, stage 2 the ramp, stage 3 the texture;
// uPixelConstants 2 the material colour, 3 the light colour.
inline const char* const kToonFragmentShader = R"(#version 330 core
in vec3 vNormal;
flat in vec3 vLight0;
flat in vec3 vLight1;
in vec2 vUV;

uniform samplerCube uNormals;
uniform bool uHasNormals;
uniform sampler2D uRamp;
uniform sampler2D uTexture;
uniform vec4 uPixelConstants[4];

out vec4 fragColor;

void main()
{
    // Interpolation shortens the normal: the cube map gives it its unit
    // length back (texels hold directions as 0..1).
    vec3 N = uHasNormals ? texture(uNormals, vNormal).rgb * 2.0 - 1.0 : normalize(vNormal);
    float u = clamp(dot(vLight0, N), 0.0, 1.0);
    float v = clamp(dot(vLight1, N), 0.0, 1.0);
    vec3 ramp = texture(uRamp, vec2(u, v)).rgb;
    vec3 texel = texture(uTexture, vUV).rgb;
    // Pixel constants are read clamped to -1..1.
    vec3 material = clamp(uPixelConstants[2].rgb, -1.0, 1.0);
    vec3 light = clamp(uPixelConstants[3].rgb, -1.0, 1.0);
    fragColor = vec4(light * material * texel * ramp, 1.0);
}
)";

} // namespace host::gpu
