// Private to the graphics layer: the per-vertex arithmetic of the transform, lighting and
// packing stages in inline form, so that the stages' loops compile without calls and the
// compiler may vectorise them. Each gives the very bits of its out-of-line counterpart.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// 1 / sqrt(s) through the bit-pattern guess and one Newton step with the rounded constants
// 1.47 and 0.47 (the public GXFastRecipSqrt).
inline float GXInlineRecipSqrt(float s) {
  uint32_t b;
  std::memcpy(&b, &s, 4);
  uint32_t gb = 0x3F800000u + (0x3F800000u >> 1) - (b >> 1);
  float g;
  std::memcpy(&g, &gb, 4);
  return g * (1.47f - 0.47f * s * g * g);
}

inline float GXInlineDot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// v scaled by the fast reciprocal of its length (the public GXVecFastNormalize).
inline void GXInlineFastNormalize(float* v) {
  float r = GXInlineRecipSqrt(GXInlineDot3(v, v));
  v[0] *= r, v[1] *= r, v[2] *= r;
}

// A colour channel of 0..1 as a byte: floor(f * 255 + 0.5) held to 0..255, NaN as 0. The
// floor is a truncation once the sum is held to 0..255, which gives the same byte without a
// call and lets a loop of channels run as vector instructions.
inline uint32_t GXInlineChannel(float f) {
  float t = f * 255.0f + 0.5f;
  t = t >= 0.0f ? t : 0.0f;  // NaN fails the test as well
  t = 255.0f < t ? 255.0f : t;  // in this form, one minimum instruction
  return static_cast<uint32_t>(static_cast<int32_t>(t));
}

// Four channels at once, as GXInlineChannel gives each: the maximum with 0 answers 0 for NaN
// as the comparison does, and the truncation of the held sum is the floor.
inline void GXInlineChannels4(const float* in, uint32_t* out) {
#if defined(__SSE2__)
  __m128 t = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(in), _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f));
  t = _mm_min_ps(_mm_max_ps(t, _mm_setzero_ps()), _mm_set1_ps(255.0f));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_cvttps_epi32(t));
#else
  for (int k = 0; k < 4; ++k) out[k] = GXInlineChannel(in[k]);
#endif
}
