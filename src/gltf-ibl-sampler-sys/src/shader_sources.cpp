/*
 * Holds the GLSL for a full-screen pass that fills six cube faces and a lookup table at once. The
 * vertex stage makes one triangle and hands its uv to the fragment stage, which has two entry
 * points: panoramaToCubeMap projects the panorama onto the faces, and filterCubeMap filters the
 * resulting cube map. The filter can be split into passes over sample ranges whose outputs are
 * added by blending, so its divisors belong to the whole run and not to one pass. Locations 0 to 5
 * are the faces and 6 is the table, an order the colour attachments must follow.
 */
#include "gltf_ibl_sampler_sys/shader_sources.hpp"

namespace IBLLib {

// Needs no vertex buffer: a draw of three vertices derives the corners from gl_VertexIndex. Index
// 0 gives (-1, -1), index 1 gives x = -1 + (1 << 2) = 3, so (3, -1), and index 2 gives y = -1 + (2
// << 1) = 3, so (-1, 3). That triangle covers the whole viewport, and clipping drops the rest. The
// uv values at the corners are (0, 0), (2, 0) and (0, 2), so the visible part runs from 0 to 1 in
// both axes. One triangle also avoids the diagonal seam of a two-triangle quad.
const char* const fullscreenVertexSource = R"glsl(#version 450
precision highp float;

layout(location = 0) out vec2 outUV;

void main()
{
    float x = -1.0 + float((gl_VertexIndex & 1) << 2);
    float y = -1.0 + float((gl_VertexIndex & 2) << 1);
    outUV = vec2((x + 1.0) * 0.5, (y + 1.0) * 0.5);
    gl_Position = vec4(x, y, 0.0, 1.0);
}
)glsl";

// There is no main, so a pipeline must name an entry point. The push constants are nine 4-byte
// values whose order the caller must match. Samples run from firstSample up to but excluding
// sampleEnd, while Hammersley points use the full sampleCount: 0..512 and 512..1024 together equal
// one pass of 1024. For width 256, 1024 samples and pdf 1.5, computeLod gives 0.5 * log2(256) = 4
// plus lodBias. At GGX roughness 0 the pdf is 0/0, so filterColor replaces the lod with lodBias.
// At mip 1, inUV 0.25 maps to 0, the face centre, so inUV 0 to 0.5 spans the face.
const char* const filterSource = R"glsl(#version 450
#extension GL_ARB_separate_shader_objects : enable
precision highp float;

const float MATH_PI = 3.1415926535897932384626433832795;

const uint cLambertian = 0u;
const uint cGGX = 1u;
const uint cCharlie = 2u;

layout(push_constant) uniform FilterParameters {
    float roughness;
    uint sampleCount;
    uint currentMipLevel;
    uint width;
    float lodBias;
    uint distribution;
    uint firstSample;
    uint sampleEnd;
    float filterWeight;
} pFilterParameters;

layout(set = 0, binding = 0) uniform sampler2D uPanorama;
layout(set = 0, binding = 1) uniform samplerCube uCubeMap;

layout(location = 0) in vec2 inUV;

layout(location = 0) out vec4 outFace0;
layout(location = 1) out vec4 outFace1;
layout(location = 2) out vec4 outFace2;
layout(location = 3) out vec4 outFace3;
layout(location = 4) out vec4 outFace4;
layout(location = 5) out vec4 outFace5;
layout(location = 6) out vec3 outLUT;

// The direction of face `face` at uv in [-1, 1]^2, not normalised.
vec3 uvToXYZ(int face, vec2 uv)
{
    if (face == 0) return vec3(1.0, uv.y, -uv.x);
    if (face == 1) return vec3(-1.0, uv.y, uv.x);
    if (face == 2) return vec3(uv.x, -1.0, uv.y);
    if (face == 3) return vec3(uv.x, 1.0, -uv.y);
    if (face == 4) return vec3(uv.x, uv.y, 1.0);
    return vec3(-uv.x, uv.y, -1.0);
}

// Where the unit direction `dir` falls on the equirectangular panorama.
vec2 dirToUV(vec3 dir)
{
    return vec2(0.5 + 0.5 * atan(dir.z, dir.x) / MATH_PI, 1.0 - acos(dir.y) / MATH_PI);
}

void writeFace(int face, vec3 colorIn)
{
    vec4 color = vec4(colorIn, 1.0);
    if (face == 0) outFace0 = color;
    else if (face == 1) outFace1 = color;
    else if (face == 2) outFace2 = color;
    else if (face == 3) outFace3 = color;
    else if (face == 4) outFace4 = color;
    else outFace5 = color;
}

void panoramaToCubeMap()
{
    for (int face = 0; face < 6; ++face)
    {
        vec3 direction = normalize(uvToXYZ(face, inUV * 2.0 - 1.0));
        writeFace(face, texture(uPanorama, dirToUV(direction)).rgb);
    }
}

// Hammersley point i of n: (i / n, the radical inverse of i in base 2).
vec2 hammersley2d(uint i, uint n)
{
    return vec2(float(i) / float(n), float(bitfieldReverse(i)) * 2.3283064365386963e-10);
}

mat3 generateTBN(vec3 normal)
{
    vec3 axis = vec3(0.0, 1.0, 0.0);
    if (1.0 - abs(normal.y) <= 0.0000001)
    {
        axis = normal.y > 0.0 ? vec3(0.0, 0.0, 1.0) : vec3(0.0, 0.0, -1.0);
    }
    vec3 tangent = normalize(cross(axis, normal));
    vec3 bitangent = cross(normal, tangent);
    return mat3(tangent, bitangent, normal);
}

float D_GGX(float NdotH, float alpha)
{
    float k = alpha / (1.0 - NdotH * NdotH + (NdotH * alpha) * (NdotH * alpha));
    return k * k / MATH_PI;
}

float D_Charlie(float sheenRoughness, float NdotH)
{
    float s = max(sheenRoughness, 0.000001);
    float invR = 1.0 / s;
    float sin2h = 1.0 - NdotH * NdotH;
    return (2.0 + invR) * pow(sin2h, invR * 0.5) / (2.0 * MATH_PI);
}

// A direction around `normal` drawn for the pass's distribution, with its pdf.
vec4 getImportanceSample(uint sampleIndex, vec3 normal, float roughness)
{
    vec2 xi = hammersley2d(sampleIndex, pFilterParameters.sampleCount);
    float phi = 2.0 * MATH_PI * xi.x;
    float cosTheta = 1.0;
    float sinTheta = 0.0;
    float pdf = 0.0;
    float alpha = roughness * roughness;
    if (pFilterParameters.distribution == cLambertian)
    {
        cosTheta = sqrt(1.0 - xi.y);
        sinTheta = sqrt(xi.y);
        pdf = cosTheta / MATH_PI;
    }
    else if (pFilterParameters.distribution == cGGX)
    {
        cosTheta = clamp(sqrt((1.0 - xi.y) / (1.0 + (alpha * alpha - 1.0) * xi.y)), 0.0, 1.0);
        sinTheta = sqrt(1.0 - cosTheta * cosTheta);
        pdf = D_GGX(cosTheta, alpha) / 4.0;
    }
    else if (pFilterParameters.distribution == cCharlie)
    {
        sinTheta = pow(xi.y, alpha / (2.0 * alpha + 1.0));
        cosTheta = sqrt(1.0 - sinTheta * sinTheta);
        pdf = D_Charlie(alpha, cosTheta) / 4.0;
    }
    vec3 local = normalize(vec3(sinTheta * cos(phi), sinTheta * sin(phi), cosTheta));
    return vec4(generateTBN(normal) * local, pdf);
}

// Filtered importance sampling: a sample of low pdf covers more of the cube
// and reads a coarser level.
float computeLod(float pdf)
{
    float width = float(pFilterParameters.width);
    return 0.5 * log2(6.0 * width * width / (float(pFilterParameters.sampleCount) * pdf)) + pFilterParameters.lodBias;
}

vec3 filterColor(vec3 N)
{
    vec3 color = vec3(0.0);
    for (uint i = pFilterParameters.firstSample; i < pFilterParameters.sampleEnd; ++i)
    {
        vec4 importanceSample = getImportanceSample(i, N, pFilterParameters.roughness);
        vec3 H = importanceSample.xyz;
        float lod = computeLod(importanceSample.w);
        if (pFilterParameters.distribution == cLambertian)
        {
            color += textureLod(uCubeMap, H, lod).rgb;
        }
        else
        {
            vec3 V = N;
            vec3 L = normalize(reflect(-V, H));
            float NdotL = dot(N, L);
            if (NdotL > 0.0)
            {
                if (pFilterParameters.roughness == 0.0) lod = pFilterParameters.lodBias;
                color += textureLod(uCubeMap, L, lod).rgb * NdotL;
            }
        }
    }
    // This pass's share of the whole run's weighted mean.
    return color / pFilterParameters.filterWeight;
}

float V_SmithGGXCorrelated(float NdotV, float NdotL, float roughness)
{
    float a2 = roughness * roughness * roughness * roughness;
    float GGXV = NdotL * sqrt(NdotV * NdotV * (1.0 - a2) + a2);
    float GGXL = NdotV * sqrt(NdotL * NdotL * (1.0 - a2) + a2);
    return 0.5 / (GGXV + GGXL);
}

float V_Ashikhmin(float NdotL, float NdotV)
{
    return clamp(1.0 / (4.0 * (NdotL + NdotV - NdotL * NdotV)), 0.0, 1.0);
}

// The split-sum integrals at (NdotV, roughness): the factor of F0 and the
// added term under GGX, the sheen integral under Charlie.
vec3 LUT(float NdotV, float roughness)
{
    vec3 V = vec3(sqrt(1.0 - NdotV * NdotV), 0.0, NdotV);
    vec3 N = vec3(0.0, 0.0, 1.0);
    float A = 0.0;
    float B = 0.0;
    float C = 0.0;
    for (uint i = pFilterParameters.firstSample; i < pFilterParameters.sampleEnd; ++i)
    {
        vec3 H = getImportanceSample(i, N, roughness).xyz;
        vec3 L = normalize(reflect(-V, H));
        float NdotL = clamp(L.z, 0.0, 1.0);
        float NdotH = clamp(H.z, 0.0, 1.0);
        float VdotH = clamp(dot(V, H), 0.0, 1.0);
        if (NdotL > 0.0)
        {
            if (pFilterParameters.distribution == cGGX)
            {
                float Vis = V_SmithGGXCorrelated(NdotV, NdotL, roughness) * VdotH * NdotL / NdotH;
                float Fc = pow(1.0 - VdotH, 5.0);
                A += (1.0 - Fc) * Vis;
                B += Fc * Vis;
            }
            if (pFilterParameters.distribution == cCharlie)
            {
                C += V_Ashikhmin(NdotL, NdotV) * D_Charlie(roughness, NdotH) * NdotL * VdotH;
            }
        }
    }
    return vec3(4.0 * A, 4.0 * B, 4.0 * 2.0 * MATH_PI * C) / float(pFilterParameters.sampleCount);
}

void filterCubeMap()
{
    vec2 uv = inUV * float(1u << pFilterParameters.currentMipLevel) * 2.0 - 1.0;
    for (int face = 0; face < 6; ++face)
    {
        vec3 direction = normalize(uvToXYZ(face, uv));
        direction.y = -direction.y;
        writeFace(face, filterColor(direction));
    }
    // Passes add up: levels above 0 add nothing to the lookup table.
    outLUT = pFilterParameters.currentMipLevel == 0u ? LUT(inUV.x, inUV.y) : vec3(0.0);
}
)glsl";

}  // namespace IBLLib
