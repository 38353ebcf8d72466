#include "platform/navigation/HordeAvoidance.h"

#include "platform/base/Math.h"

#include <DetourCommon.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

// Eight lanes a step need the wider vector units of x86-64 (checked once, when the sampling is
// made); everywhere else four lanes serve.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define VR_WIDE_LANES 1
#else
#define VR_WIDE_LANES 0
#endif

#if VR_WIDE_LANES
#include <immintrin.h>  // declares the eight-lane builtins too
#elif defined(__SSE__)
#include <xmmintrin.h>
#elif defined(__aarch64__)
#include <arm_neon.h>
#endif

// The weighing must be the plain float operations of Detour's, one rounding each: this file is
// built without contraction into fused multiply-adds (see platform/CMakeLists.txt), and nothing
// here may be reordered or simplified, even where the algebra allows it.

namespace vr {

namespace {

using F4 = float __attribute__((vector_size(16)));
#if VR_WIDE_LANES
using F8 = float __attribute__((vector_size(32)));
#endif

// These small functions take their vectors by reference: an eight-lane vector passed by value
// would need the wider units in every function that sees it.
template <class V>
[[gnu::always_inline]] inline void LoadTo(V& v, const float* p) {
    std::memcpy(&v, p, sizeof v);
}

// Every lane the very bits of `x`, negative zero too (adding it to a zero vector would not keep them).
template <class V>
[[gnu::always_inline]] inline void SplatTo(V& v, float x) {
    for (unsigned i = 0; i < sizeof(V) / sizeof(float); ++i) v[i] = x;
}

// Every lane the float at `p`, in one load where the processor has one.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
template <class V>
[[gnu::always_inline]] inline void SplatFrom(V& v, const float* p) {
#if VR_WIDE_LANES
    if constexpr (sizeof(V) == 32)
        v = __builtin_ia32_vbroadcastss256(p);
    else
#endif
#if defined(__SSE__)
        v = _mm_load1_ps(p);
#elif defined(__aarch64__)
        v = (V)vld1q_dup_f32(p);
#else
        SplatTo(v, *p);
#endif
}
#pragma GCC diagnostic pop

template <class T, class V>
[[gnu::always_inline]] inline void StoreFrom(T* p, const V& v) {
    std::memcpy(p, &v, sizeof v);
}

// Correctly rounded in every lane, as the scalar square root is. The eight-lane builtin is only
// ever reached from the weighing built for the wider units, so its note on the calling
// convention does not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
template <class V>
[[gnu::always_inline]] inline void SqrtTo(V& r, const V& v) {
#if VR_WIDE_LANES
    if constexpr (sizeof(V) == 32)
        r = __builtin_ia32_sqrtps256(v);
    else
#endif
#if defined(__SSE__)
        r = _mm_sqrt_ps(v);
#elif defined(__aarch64__)
        r = (V)vsqrtq_f32((float32x4_t)v);
#else
        for (int i = 0; i < 4; ++i) r[i] = std::sqrt(v[i]);
#endif
}
#pragma GCC diagnostic pop

constexpr uint32_t kSignBit = 0x80000000u;

// `v` with its sign bit flipped where `flip` has it: exactly what negating it does.
inline float FlipSign(float v, uint32_t flip) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    bits ^= flip;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Detour's thresholds.
constexpr float kNotMoving = 0.0001f;        // squared relative speed below which a circle is never met
constexpr float kTouching = 0.0001f;         // squared distance (0.01 m) at which a segment touches
constexpr float kParallel = 1e-6f;           // a ray this parallel to a segment never meets it
constexpr float kSideThreshold = 0.01f;
constexpr float kPi = 3.14159265f;

}  // namespace

HordeAvoidance::~HordeAvoidance() { dtFreeObstacleAvoidanceQuery(fallback_); }

bool HordeAvoidance::Init(int maxCircles, int maxSegments, bool wide) {
    dtFreeObstacleAvoidanceQuery(fallback_);
#if VR_WIDE_LANES
    wide_ = wide && __builtin_cpu_supports("avx2");
#else
    wide_ = false;
#endif
    fallback_ = nullptr;
    maxCircles_ = std::clamp(maxCircles, 0, kMaxCircles);
    maxSegments_ = std::clamp(maxSegments, 0, kMaxSegments);
    dtObstacleAvoidanceQuery* q = dtAllocObstacleAvoidanceQuery();
    if (!q || !q->init(maxCircles_, maxSegments_)) {
        dtFreeObstacleAvoidanceQuery(q);
        return false;
    }
    fallback_ = q;
    Reset();
    return true;
}

bool HordeAvoidance::Samples(const dtObstacleAvoidanceParams& params) {
    return (params.adaptiveDivs & 1) && params.adaptiveDivs < DT_MAX_PATTERN_DIVS;
}

void HordeAvoidance::Reset() { ncircles_ = nsegments_ = 0; }

void HordeAvoidance::AddCircle(const float* pos, float rad, const float* vel, const float* dvel) {
    if (ncircles_ >= maxCircles_) return;
    Circle& c = circles_[ncircles_++];
    dtVcopy(c.p, pos);
    c.rad = rad;
    dtVcopy(c.vel, vel);
    dtVcopy(c.dvel, dvel);
}

void HordeAvoidance::AddSegment(const float* p, const float* q) {
    if (nsegments_ >= maxSegments_) return;
    Segment& s = segments_[nsegments_++];
    dtVcopy(s.p, p);
    dtVcopy(s.q, q);
}

// What the weighing reads of each obstacle, computed as Detour computes it for every candidate.
void HordeAvoidance::Prepare(const float* pos, float rad, const float* dvel) {
    const float orig[3] = {0, 0, 0};
    for (int i = 0; i < ncircles_; ++i) {
        const Circle& c = circles_[i];
        PreparedCircle& pc = prepCircles_[i];
        // The side to pass it on: away from where the two are heading relative to each other.
        float dp[3], dv[3];
        dtVsub(dp, c.p, pos);
        dtVnormalize(dp);
        dtVsub(dv, c.dvel, dvel);
        const float a = dtTriArea2D(orig, dp, dv);
        pc.dpx = dp[0];
        pc.dpz = dp[2];
        // (-dp.z, dp.x) below the threshold, (dp.z, -dp.x) else: one sign flip each, taken
        // without a branch (which side comes out is as good as random in a crowd).
        const uint32_t flip = a < kSideThreshold ? kSignBit : 0u;
        pc.npx = FlipSign(dp[2], flip);
        pc.npz = FlipSign(dp[0], flip ^ kSignBit);
        float s[3];
        dtVsub(s, c.p, pos);
        const float r = c.rad + rad;
        pc.sx = s[0];
        pc.sz = s[2];
        pc.c = dtVdot2D(s, s) - r * r;
        pc.vx = c.vel[0];
        pc.vz = c.vel[2];
    }
    for (int i = 0; i < nsegments_; ++i) {
        const Segment& s = segments_[i];
        PreparedSegment& ps = prepSegments_[i];
        float t;
        ps.touch = dtDistancePtSegSqr2D(pos, s.p, s.q, t) < kTouching;
        float v[3], w[3];
        dtVsub(v, s.q, s.p);
        dtVsub(w, pos, s.p);
        ps.dx = v[0];
        ps.dz = v[2];
        ps.wx = w[0];
        ps.wz = w[2];
        ps.cross = dtVperp2D(v, w);
    }
}

// Each candidate's penalty parts: the pull of the wanted and the current velocity, the earliest
// time of impact and the whole penalty, a vector of candidates a step. Padding lanes are weighed
// too and never read.
template <class V>
[[gnu::always_inline]] inline void HordeAvoidance::WeighIn(int n, const float* vel, const float* dvel) {
    using M = decltype(V{} < V{});  // lane masks: all bits set or none
    constexpr int lanes = sizeof(V) / sizeof(float);
    V zero, one, invVmax, horizTime;
    SplatTo(zero, 0.0f);
    SplatTo(one, 1.0f);
    SplatTo(invVmax, invVmax_);
    SplatTo(horizTime, params_.horizTime);
    const float sideCount = static_cast<float>(ncircles_);
    for (int i = 0; i < n; i += lanes) {
        V u0, u2;
        LoadTo(u0, &cx_[i]);
        LoadTo(u2, &cz_[i]);
        const V ddx = dvel[0] - u0, ddz = dvel[2] - u2;
        V len;
        SqrtTo(len, ddx * ddx + ddz * ddz);
        const V vpen = params_.weightDesVel * (len * invVmax);
        const V cdx = vel[0] - u0, cdz = vel[2] - u2;
        SqrtTo(len, cdx * cdx + cdz * cdz);
        const V vcpen = params_.weightCurVel * (len * invVmax);

        V tmin = horizTime, side = zero;
        // The velocity relative to each circle, reciprocal (each agent takes half the turn).
        const V t0 = (u0 * 2.0f) - vel[0], t2 = (u2 * 2.0f) - vel[2];
        for (int k = 0; k < ncircles_; ++k) {
            const PreparedCircle& pc = prepCircles_[k];
            V vx, vz, dpx, dpz, npx, npz, sx, sz, c;
            SplatFrom(vx, &pc.vx);
            SplatFrom(vz, &pc.vz);
            SplatFrom(dpx, &pc.dpx);
            SplatFrom(dpz, &pc.dpz);
            SplatFrom(npx, &pc.npx);
            SplatFrom(npz, &pc.npz);
            SplatFrom(sx, &pc.sx);
            SplatFrom(sz, &pc.sz);
            SplatFrom(c, &pc.c);
            const V vab0 = t0 - vx, vab2 = t2 - vz;
            const V towards = (dpx * vab0 + dpz * vab2) * 0.5f + 0.5f;
            const V across = (npx * vab0 + npz * vab2) * 2.0f;
            const V least = towards < across ? towards : across;
            side = side + (least < zero ? zero : (least > one ? one : least));
            // The sweep of the two circles: when the gap between them closes.
            const V a = vab0 * vab0 + vab2 * vab2;
            const V b = vab0 * sx + vab2 * sz;
            const V d = b * b - a * c;
            const M met = ~(a < kNotMoving) & ~(d < zero);
            const V inva = 1.0f / a;
            V rd;
            SqrtTo(rd, d);
            V hmin = (b - rd) * inva;
            const V hmax = (b + rd) * inva;
            // Already overlapping: avoid it the more the deeper in.
            hmin = ((hmin < zero) & (hmax > zero)) ? -hmin * 0.5f : hmin;
            tmin = (met & (hmin >= zero) & (hmin < tmin)) ? hmin : tmin;
        }
        for (int k = 0; k < nsegments_; ++k) {
            const PreparedSegment& ps = prepSegments_[k];
            V dx, dz;
            SplatFrom(dx, &ps.dx);
            SplatFrom(dz, &ps.dz);
            if (ps.touch) {
                // Touching: met at once unless heading away from it.
                const V dot = (-dz) * u0 + dx * u2;
                tmin = (~(dot < zero) & (zero < tmin)) ? zero : tmin;
                continue;
            }
            V wx, wz, cross;
            SplatFrom(wx, &ps.wx);
            SplatFrom(wz, &ps.wz);
            SplatFrom(cross, &ps.cross);
            // The ray along the candidate against the segment.
            const V d = u2 * dx - u0 * dz;
            M met = ~((d < kParallel) & (d > -kParallel));
            const V inv = 1.0f / d;
            const V t = cross * inv;
            met &= ~(t < zero) & ~(t > one);
            const V s = (u2 * wx - u0 * wz) * inv;
            met &= ~(s < zero) & ~(s > one);
            // Walls weigh half: their time counts double.
            const V h = t * 2.0f;
            tmin = (met & (h < tmin)) ? h : tmin;
        }
        if (ncircles_) side = side / sideCount;
        const V spen = params_.weightSide * side;
        const V tpen = params_.weightToi * (1.0f / (0.1f + tmin * invHorizTime_));
        StoreFrom(&vpen_[i], vpen);
        StoreFrom(&vcpen_[i], vcpen);
        StoreFrom(&tmin_[i], tmin);
        StoreFrom(&spen_[i], spen);
        StoreFrom(&tpen_[i], tpen);
        StoreFrom(&full_[i], ((vpen + vcpen) + spen) + tpen);
    }

    // Detour's early out for each candidate, as it would be if every cheaper candidate before it
    // had been taken: the best so far before each, then the threshold time of impact from it.
    float best = FLT_MAX;
    int i = 0;
    for (; i < n; ++i) {
        bestBefore_[i] = best;
        best = full_[i] < best ? full_[i] : best;
    }
    for (; i % lanes; ++i) bestBefore_[i] = best;
    // Before any candidate is taken the best is FLT_MAX, and less parts under 2^100 it stays
    // FLT_MAX to the bit: its threshold is known, and dividing by FLT_MAX (a result too small
    // for the processor's fast path) is left out.
    V weightToi, minusEpsilon, fltMax, firstThreshold;
    SplatTo(weightToi, params_.weightToi);
    SplatTo(minusEpsilon, -FLT_EPSILON);
    SplatTo(fltMax, FLT_MAX);
    SplatTo(firstThreshold, firstThreshold_);
    for (i = 0; i < n; i += lanes) {
        V before, vpen, vcpen, tmin;
        LoadTo(before, &bestBefore_[i]);
        LoadTo(vpen, &vpen_[i]);
        LoadTo(vcpen, &vcpen_[i]);
        LoadTo(tmin, &tmin_[i]);
        const M first = (before == fltMax) & (vpen < 0x1p100f) & (vpen > -0x1p100f) & (vcpen < 0x1p100f) & (vcpen > -0x1p100f);
        const V minPen = first ? one : before - vpen - vcpen;
        const V threshold = first ? firstThreshold : (weightToi / minPen - 0.1f) * horizTime;
        const M out = (threshold - horizTime > minusEpsilon) | (tmin < threshold);
        StoreFrom(&givenUp_[i], out);
    }
}

#if VR_WIDE_LANES
__attribute__((target("avx2"))) void HordeAvoidance::WeighWide(int n, const float* vel, const float* dvel) {
    WeighIn<F8>(n, vel, dvel);
}
#else
void HordeAvoidance::WeighWide(int n, const float* vel, const float* dvel) { WeighIn<F4>(n, vel, dvel); }
#endif

void HordeAvoidance::Weigh(int n, const float* vel, const float* dvel) {
    if (wide_)
        WeighWide(n, vel, dvel);
    else
        WeighIn<F4>(n, vel, dvel);
}

void HordeAvoidance::Sample(const float* pos, float rad, float vmax, const float* vel, const float* dvel, float* nvel,
                            const dtObstacleAvoidanceParams& params, dtObstacleAvoidanceDebugData* debug) {
    if (!Samples(params)) {
        fallback_->reset();
        for (int i = 0; i < ncircles_; ++i) {
            const Circle& c = circles_[i];
            fallback_->addCircle(c.p, c.rad, c.vel, c.dvel);
        }
        for (int i = 0; i < nsegments_; ++i) fallback_->addSegment(segments_[i].p, segments_[i].q);
        fallback_->sampleVelocityAdaptive(pos, rad, vmax, vel, dvel, nvel, &params, debug);
        return;
    }
    Prepare(pos, rad, dvel);
    if (debug) debug->reset();
    if (!SameBits(params.weightToi, params_.weightToi) || !SameBits(params.horizTime, params_.horizTime) || !firstThresholdKnown_) {
        firstThreshold_ = (params.weightToi / FLT_MAX - 0.1f) * params.horizTime;
        firstThresholdKnown_ = true;
    }
    params_ = params;
    invHorizTime_ = 1.0f / params.horizTime;
    invVmax_ = vmax > 0 ? 1.0f / vmax : FLT_MAX;

    // The pattern: a point at rest and rings of directions, the first along the wanted velocity,
    // every other ring turned half a step.
    const int nd = params.adaptiveDivs;
    const int nr = dtClamp(static_cast<int>(params.adaptiveRings), 1, DT_MAX_PATTERN_RINGS);
    if (nd != patternDivs_) {
        const float da = (1.0f / static_cast<float>(nd)) * kPi * 2;
        sincosf(da, &sa_, &ca_);
        sincosf(da * 0.5f, &halfSa_, &halfCa_);
        patternDivs_ = nd;
    }
    float ddir[6];
    dtVcopy(ddir, dvel);
    const float len = std::sqrt(ddir[0] * ddir[0] + ddir[2] * ddir[2]);
    if (len != 0) {
        const float inv = 1.0f / len;
        ddir[0] *= inv;
        ddir[2] *= inv;
    }
    ddir[3] = ddir[0] * halfCa_ - ddir[2] * halfSa_;
    ddir[4] = ddir[1];
    ddir[5] = ddir[0] * halfSa_ + ddir[2] * halfCa_;
    int npat = 0;
    patX_[npat] = 0;
    patZ_[npat] = 0;
    ++npat;
    for (int j = 0; j < nr; ++j) {
        const float r = static_cast<float>(nr - j) / static_cast<float>(nr);
        patX_[npat] = ddir[(j % 2) * 3] * r;
        patZ_[npat] = ddir[(j % 2) * 3 + 2] * r;
        int last1 = npat, last2 = npat;
        ++npat;
        for (int i = 1; i < nd - 1; i += 2) {
            // One step clockwise of the last on the right, one anticlockwise of the last on the left.
            patX_[npat] = patX_[last1] * ca_ + patZ_[last1] * sa_;
            patZ_[npat] = -patX_[last1] * sa_ + patZ_[last1] * ca_;
            patX_[npat + 1] = patX_[last2] * ca_ - patZ_[last2] * sa_;
            patZ_[npat + 1] = patX_[last2] * sa_ + patZ_[last2] * ca_;
            last1 = npat;
            last2 = npat + 1;
            npat += 2;
        }
    }

    // Each step samples round the best of the last, at half the spread.
    float cr = vmax * (1.0f - params.velBias);
    float res[2] = {dvel[0] * params.velBias, dvel[2] * params.velBias};
    const float reach = dtSqr(vmax + 0.001f);
    for (int k = 0; k < params.adaptiveDepth; ++k) {
        int n = 0;
        for (int i = 0; i < npat; ++i) {
            // Written in any case, kept only when within reach (no branch to mispredict).
            const float x = res[0] + patX_[i] * cr, z = res[1] + patZ_[i] * cr;
            cx_[n] = x;
            cz_[n] = z;
            n += !(dtSqr(x) + dtSqr(z) > reach);
        }
        for (int i = n; i % kLanes; ++i) cx_[i] = cz_[i] = 0;
        Weigh(n, vel, dvel);
        // The first strictly cheapest, in pattern order. A candidate that Detour gives up on
        // early (its time of impact alone already costs more than the best so far) is passed by.
        float minPenalty = FLT_MAX;
        float best[2] = {0, 0};
        for (int i = 0; i < n; ++i) {
            // Only a cheaper candidate can be taken, whether Detour would have given up on it or not.
            const bool cheaper = full_[i] < minPenalty;
            if (!cheaper && !debug) continue;
            if (SameBits(bestBefore_[i], minPenalty)) {
                // The best so far is the one the weighing assumed (so far every cheaper one was taken).
                if (givenUp_[i]) continue;
            } else {
                const float minPen = minPenalty - vpen_[i] - vcpen_[i];
                const float threshold = (params.weightToi / minPen - 0.1f) * params.horizTime;
                if (threshold - params.horizTime > -FLT_EPSILON) continue;
                if (tmin_[i] < threshold) continue;
            }
            if (debug) {
                const float v[3] = {cx_[i], 0, cz_[i]};
                debug->addSample(v, cr / 10, full_[i], vpen_[i], vcpen_[i], spen_[i], tpen_[i]);
            }
            if (cheaper) {
                minPenalty = full_[i];
                best[0] = cx_[i];
                best[1] = cz_[i];
            }
        }
        res[0] = best[0];
        res[1] = best[1];
        cr *= 0.5f;
    }
    dtVset(nvel, res[0], 0, res[1]);
}

}  // namespace vr
