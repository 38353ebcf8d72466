#pragma once
// The velocity sampling of a horde's agents: picks the new velocity of one agent from a pattern of
// candidates around its wanted velocity (rings of directions aligned to it, refined round the best
// one found), each weighed by its distance from the wanted and the current velocity, the side it
// passes its neighbours on and how soon it would hit a neighbour (a moving circle) or a mesh edge
// (a segment) within the horizon.
//
// It gives the same velocity, to the bit, as Detour's dtObstacleAvoidanceQuery::
// sampleVelocityAdaptive for the same inputs: every candidate's penalty is the same float
// operations in the same order. What differs is the work: the obstacles are prepared once per
// agent into arrays side by side, and the candidates of one refinement step are weighed four at a
// time (eight where the processor has the wider vector units) against all of them, before the
// first strictly cheapest is taken in Detour's order. Detour stops weighing a candidate once it
// cannot beat the best so far; such a candidate never wins, so weighing it whole changes nothing.
//
// A pattern with an even number of directions reads a point Detour never writes; those
// parameters (and none at all) go to Detour's own query. Nothing is allocated once Init is done.

#include <DetourObstacleAvoidance.h>

namespace vr {

class HordeAvoidance {
public:
    // At most this many circles and segments an agent (more are dropped, as Detour does).
    static constexpr int kMaxCircles = 8, kMaxSegments = 8;

    HordeAvoidance() = default;
    ~HordeAvoidance();
    HordeAvoidance(const HordeAvoidance&) = delete;
    HordeAvoidance& operator=(const HordeAvoidance&) = delete;

    // Room for `maxCircles` and `maxSegments` (held to the limits above) and Detour's query for the
    // patterns sampled there. `wide` weighs eight candidates a step where the processor can (the
    // same velocities to the bit, in fewer steps); false keeps to four. False when Detour cannot
    // make its query.
    bool Init(int maxCircles, int maxSegments, bool wide = true);
    bool ready() const { return fallback_ != nullptr; }

    // Whether `params` are sampled here rather than by Detour's query: an odd number of
    // directions, 1 to 31.
    static bool Samples(const dtObstacleAvoidanceParams& params);

    // Forgets the obstacles of the last agent.
    void Reset();
    // A neighbour: its centre [(x, y, z)], radius (metres), velocity and wanted velocity [(x, y, z)].
    void AddCircle(const float* pos, float rad, const float* vel, const float* dvel);
    // A mesh edge from `p` to `q` [(x, y, z)].
    void AddSegment(const float* p, const float* q);

    // The new velocity `nvel` [(x, 0, z)] of an agent at `pos` with radius `rad`, speed at most
    // `vmax` (m/s), current velocity `vel` and wanted velocity `dvel`, against the obstacles added
    // since Reset. Costs about (1 + divs * rings) * depth candidates times the obstacles, a quarter
    // (or an eighth) of that in vector steps. `debug`, when given, records every candidate weighed whole with its
    // penalty parts, as Detour records them.
    void Sample(const float* pos, float rad, float vmax, const float* vel, const float* dvel, float* nvel,
                const dtObstacleAvoidanceParams& params, dtObstacleAvoidanceDebugData* debug = nullptr);

private:
    static constexpr int kMaxPattern = DT_MAX_PATTERN_DIVS * DT_MAX_PATTERN_RINGS + 1;
    // The most candidates weighed in one vector step.
    static constexpr int kLanes = 8;
    static constexpr int kMaxCandidates = (kMaxPattern + kLanes - 1) / kLanes * kLanes;

    struct Circle {
        float p[3], vel[3], dvel[3], rad;
    };
    struct Segment {
        float p[3], q[3];
    };

    void Prepare(const float* pos, float rad, const float* dvel);
    // Weighs candidates [0, n) of cx_/cz_ into their penalty parts and Detour's early outs, a
    // vector V of them a step.
    void Weigh(int n, const float* vel, const float* dvel);
    template <class V>
    void WeighIn(int n, const float* vel, const float* dvel);
    void WeighWide(int n, const float* vel, const float* dvel);

    dtObstacleAvoidanceQuery* fallback_ = nullptr;
    int maxCircles_ = 0, maxSegments_ = 0;
    Circle circles_[kMaxCircles];
    Segment segments_[kMaxSegments];
    int ncircles_ = 0, nsegments_ = 0;
    bool wide_ = false;

    // The obstacles as the weighing reads them, each quantity spread over all lanes there.
    struct PreparedCircle {
        // Centre less the agent's (2D), its square length less the summed radii squared,
        // velocity, the unit direction to it and the side normal.
        float sx, sz, c, vx, vz, dpx, dpz, npx, npz;
    };
    struct PreparedSegment {
        // Direction q - p, agent less p, the cross of the two; touching ones apart.
        float dx, dz, wx, wz, cross;
        bool touch;
    };
    PreparedCircle prepCircles_[kMaxCircles]{};
    PreparedSegment prepSegments_[kMaxSegments]{};

    // The sampling settings of the last call: the pattern's turn and its half, as Detour computes them.
    int patternDivs_ = -1;
    float ca_ = 1, sa_ = 0, halfCa_ = 1, halfSa_ = 0;
    float invHorizTime_ = 0, invVmax_ = 0;
    // Detour's early-out threshold before any candidate is taken (the best so far FLT_MAX).
    float firstThreshold_ = 0;
    bool firstThresholdKnown_ = false;
    dtObstacleAvoidanceParams params_{};

    alignas(32) float patX_[kMaxPattern], patZ_[kMaxPattern];
    alignas(32) float cx_[kMaxCandidates], cz_[kMaxCandidates];
    alignas(32) float vpen_[kMaxCandidates], vcpen_[kMaxCandidates], tmin_[kMaxCandidates], full_[kMaxCandidates];
    alignas(32) float spen_[kMaxCandidates], tpen_[kMaxCandidates];
    // Before each candidate the best penalty so far were every cheaper one taken, and whether
    // Detour gives up on the candidate against that best (all bits set) or not (none).
    alignas(32) float bestBefore_[kMaxCandidates];
    alignas(32) int givenUp_[kMaxCandidates];
};

}  // namespace vr
