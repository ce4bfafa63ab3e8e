/*
 * Evaluates keyframed float curves. Keys are kept in time order, each span between two keys is
 * shaped by the later key's span type, and times before the first or after the last key go through
 * separate pre and post behaviours. AddKey keeps the order, the first and last times and the
 * length current, and recomputes the TCB tangents of the keys around each insertion, so keys must
 * come in through it before Evaluate. Evaluate adds the reference value to the span or behaviour
 * result. The repeating behaviours map an outside time back into the key range and call SpanValue.
 */
#include "foundation/qim_envelope.h"

#include "foundation/qim_log.h"
#include "platform/system/qim_assert.h"

#include <cmath>

namespace {

// Parameter slots of a key (P1..P6 are indexes 0..5).
constexpr int P1 = 0, P2 = 1, P3 = 2, P4 = 3, P5 = 4;

// The bisection stops here even when the tolerance is finer than float resolution at large times.
constexpr int kMaxBisectionSteps = 64;

// Cubic Hermite from p0 to p1 with end tangents m0 and m1 over u in 0..1; u = 0 gives p0 and u = 1
// gives p1, since there h2 = 1 and h1 = 0.
float Hermite(float p0, float p1, float m0, float m1, float u)
{
    const float u2 = u * u;
    const float u3 = u2 * u;
    const float h2 = 3 * u2 - 2 * u3;
    const float h1 = 1 - h2;
    const float h4 = u3 - u2;
    const float h3 = u3 - 2 * u2 + u;
    return p0 * h1 + p1 * h2 + m0 * h3 + m1 * h4;
}

// Cubic Bernstein form: s = 0 gives p0 and s = 1 gives p3.
float Bezier(float p0, float p1, float p2, float p3, float s)
{
    const float r = 1 - s;
    return r * r * r * p0 + 3 * r * r * s * p1 + 3 * r * s * s * p2 + s * s * s * p3;
}

// a - b * trunc(a / b): the remainder takes the sign of a. Computed without an integer
// conversion, so times far outside the keys cannot overflow.
float Rem(float a, float b) { return a - b * std::trunc(a / b); }

// Takes whole numbers from trunc; fmod keeps the sign, so -3 gives -1 and still counts as odd.
bool IsOdd(float wholeNumber) { return std::fmod(wholeNumber, 2.0f) != 0; }

bool Is2DBezier(const CKey &key) { return key.GetSpanType() >= SPAN_2D_BEZIER; }

// Control points of a 2D Bezier span from a to b: (x1, y1) from a's outgoing handle, (x2, y2)
// from b's incoming handle (time offset P1, value offset P2).
struct BezierSpan {
    float x0, x1, x2, x3, y0, y1, y2, y3;
};

BezierSpan MakeBezierSpan(const CKey &a, const CKey &b)
{
    BezierSpan s;
    s.x0 = a.GetTime();
    s.x3 = b.GetTime();
    s.y0 = a.GetValue();
    s.y3 = b.GetValue();
    if (Is2DBezier(a)) {
        s.x1 = a.GetTime() + a.GetParameter(P3);
        s.y1 = a.GetValue() + a.GetParameter(P4);
    } else {
        // When a is not itself a 2D Bezier key, its handle sits a third of the way along the span
        // in time, its value raised by a third of a's P2.
        s.x1 = a.GetTime() + (b.GetTime() - a.GetTime()) / 3;
        s.y1 = a.GetValue() + a.GetParameter(P2) / 3;
    }
    s.x2 = b.GetTime() + b.GetParameter(P1);
    s.y2 = b.GetValue() + b.GetParameter(P2);
    return s;
}

// Solves x(s) = t by bisection on s in 0..1, assuming x grows with s, then returns y at that s. It
// starts at s = 0.5 and stops once x is within 0.0001 of t, or after 64 halvings.
float EvaluateBezierSpan(const CKey &a, const CKey &b, float t)
{
    const BezierSpan c = MakeBezierSpan(a, b);
    float lo = 0, hi = 1;
    float s = 0.5f;
    float x = Bezier(c.x0, c.x1, c.x2, c.x3, s);
    for (int step = 0; step < kMaxBisectionSteps && std::fabs(t - x) > 0.0001f; ++step) {
        if (t < x)
            hi = s;
        else
            lo = s;
        s = (lo + hi) / 2;
        x = Bezier(c.x0, c.x1, c.x2, c.x3, s);
    }
    return Bezier(c.y0, c.y1, c.y2, c.y3, s);
}

} // namespace

CEnvelope::CEnvelope(const CEnvelope &other)
    : CNamed(other), referenceValue_(other.referenceValue_), firstTime_(other.firstTime_), lastTime_(other.lastTime_),
      length_(other.length_), preBehaviour_(other.preBehaviour_), postBehaviour_(other.postBehaviour_)
{
    // Each key is cloned, so the copy and the source share no keys.
    keys_.reserve(other.keys_.size());
    for (const auto &key : other.keys_)
        keys_.push_back(key->Clone());
}

CEnvelope &CEnvelope::operator=(const CEnvelope &other)
{
    if (this != &other) {
        // A full copy is built first, so if cloning a key throws, this envelope is left unchanged.
        CEnvelope copy(other);
        CNamed::operator=(copy);
        referenceValue_ = copy.referenceValue_;
        firstTime_ = copy.firstTime_;
        lastTime_ = copy.lastTime_;
        length_ = copy.length_;
        keys_ = std::move(copy.keys_);
        preBehaviour_ = copy.preBehaviour_;
        postBehaviour_ = copy.postBehaviour_;
    }
    return *this;
}

CEnvelope::~CEnvelope() = default;

CKey *CEnvelope::GetKey(int index) const
{
    QIM_ASSERT(index >= 0 && index < GetKeysCount());
    return keys_[static_cast<size_t>(index)].get();
}

bool CEnvelope::AddKey(std::unique_ptr<CKey> key)
{
    QIM_ASSERT(key != nullptr);
    if (!key)
        return false;
    const float t = key->GetTime();
    auto isTcb = [this](int i) { return keys_[static_cast<size_t>(i)]->GetSpanType() == SPAN_TCB; };

    // A NaN time fails every comparison; it is refused here, also on an empty envelope, where the
    // next branch would accept it.
    if (std::isnan(t))
        return false;
    // The first key sets both ends, also when its time lies beyond the +-1e30 starting values.
    if (t > lastTime_ || keys_.empty()) {
        if (keys_.empty())
            firstTime_ = t;
        lastTime_ = t;
        length_ = lastTime_ - firstTime_;
        keys_.push_back(std::move(key));
        const int n = GetKeysCount() - 1;
        // Appending gives the former last key a new neighbour, so its tangents are redone along
        // with the new key's.
        if (isTcb(n))
            RecomputeTangents(n);
        if (n - 1 >= 0 && isTcb(n - 1))
            RecomputeTangents(n - 1);
        return true;
    }
    if (t < firstTime_) {
        firstTime_ = t;
        length_ = lastTime_ - firstTime_;
        keys_.insert(keys_.begin(), std::move(key));
        if (isTcb(0))
            RecomputeTangents(0);
        // The former first key, now at index 1, gains a neighbour on its left.
        if (GetKeysCount() > 1 && isTcb(1))
            RecomputeTangents(1);
        return true;
    }
    // The key goes before the first existing key that is not earlier than it. With keys at 0, 10
    // and 20, adding 10 inserts it at index 1, ahead of the old 10. A time equal to the first
    // key's matches no branch and is refused.
    for (int i = 0; i + 1 < GetKeysCount(); ++i) {
        if (keys_[static_cast<size_t>(i)]->GetTime() < t && t <= keys_[static_cast<size_t>(i) + 1]->GetTime()) {
            keys_.insert(keys_.begin() + i + 1, std::move(key));
            // The new key at i + 1 and its neighbours i and i + 2 are redone; i + 2 always exists
            // because the old key i + 1 moved up.
            for (int k = i; k <= i + 2; ++k)
                if (isTcb(k))
                    RecomputeTangents(k);
            return true;
        }
    }
    return false;
}

// TCB tangents from the key's tension (P1), continuity (P2) and bias (P3). An end key stands in
// for its own missing neighbour, so its din or dout is 0. With all three parameters 0 and values
// 0, 2, 4, both tangents of the middle key are 2/2 + 2/2 = 2.
void CEnvelope::RecomputeTangents(int index)
{
    const int last = GetKeysCount() - 1;
    CKey &key = *keys_[static_cast<size_t>(index)];
    const CKey &prev = *keys_[static_cast<size_t>(index > 0 ? index - 1 : index)];
    const CKey &next = *keys_[static_cast<size_t>(index < last ? index + 1 : index)];
    const float tension = key.GetParameter(P1);
    const float continuity = key.GetParameter(P2);
    const float bias = key.GetParameter(P3);
    const float din = key.GetValue() - prev.GetValue();
    const float dout = next.GetValue() - key.GetValue();
    const float incoming = (1 - tension) * (1 - continuity) * (1 + bias) / 2 * din + (1 - tension) * (1 + continuity) * (1 - bias) / 2 * dout;
    const float outgoing = (1 - tension) * (1 + continuity) * (1 + bias) / 2 * din + (1 - tension) * (1 - continuity) * (1 - bias) / 2 * dout;
    key.SetTangents(incoming, outgoing);
}

float CEnvelope::Evaluate(float time) const
{
    QIM_ASSERT(!keys_.empty());
    // With no keys, only the reference value is returned.
    if (keys_.empty())
        return referenceValue_;
    if (time > lastTime_)
        return referenceValue_ + PostValue(time);
    if (time < firstTime_)
        return referenceValue_ + PreValue(time);
    return referenceValue_ + SpanValue(time);
}

// Subtracts the first key's raw value while keeping the reference value, so at the first key's
// time the result is just the reference value.
float CEnvelope::EvaluateRelative(float time) const { return Evaluate(time) - GetKeyValue(0); }

float CEnvelope::SpanValue(float time) const
{
    // Times mapped back by the behaviours may stray a rounding error outside the keys.
    if (!(time >= firstTime_))
        time = firstTime_;
    if (!(time <= lastTime_))
        time = lastTime_;
    for (size_t i = 0; i + 1 < keys_.size(); ++i) {
        const CKey &a = *keys_[i];
        const CKey &b = *keys_[i + 1];
        // The first span ending at or after the time is used. With one key the loop never runs,
        // and the final return gives that key's value.
        if (!(b.GetTime() >= time))
            continue;
        // Spans of zero duration are never reached: the span before them already qualified.
        const float u = (time - a.GetTime()) / (b.GetTime() - a.GetTime());
        // The span's shape comes from its end key b.
        switch (b.GetSpanType()) {
        case SPAN_TCB:
            return Hermite(a.GetValue(), b.GetValue(), a.GetOutgoingTangent(), b.GetIncomingTangent(), u);
        case SPAN_HERMITE:
        case SPAN_1D_BEZIER:
            // Hermite and 1D Bezier spans take a's P5 as the outgoing tangent and b's P4 as the
            // incoming one.
            return Hermite(a.GetValue(), b.GetValue(), a.GetParameter(P5), b.GetParameter(P4), u);
        case SPAN_LINEAR:
            return a.GetValue() + (b.GetValue() - a.GetValue()) * u;
        case SPAN_STEPPED:
            return a.GetValue();
        default:
            // Any other span type is evaluated as a 2D Bezier span, given the real time rather
            // than u.
            return EvaluateBezierSpan(a, b, time);
        }
    }
    return keys_.back()->GetValue();
}

// Slope per unit time at the start of the first span or the end of the last, used by the linear
// behaviours. Fewer than two keys, or an end span without positive duration, gives a flat 0.
float CEnvelope::EndSlope(bool atEnd) const
{
    if (keys_.size() < 2)
        return 0;
    const CKey &a = atEnd ? *keys_[keys_.size() - 2] : *keys_[0];
    const CKey &b = atEnd ? *keys_.back() : *keys_[1];
    const float duration = b.GetTime() - a.GetTime();
    if (!(duration > 0))
        return 0;
    switch (b.GetSpanType()) {
    case SPAN_TCB:
        // Tangents measure the change over a whole span, so dividing by its duration gives a
        // change per unit time: a tangent of 6 over a span of 3 gives 2.
        return (atEnd ? b.GetIncomingTangent() : a.GetOutgoingTangent()) / duration;
    case SPAN_HERMITE:
    case SPAN_1D_BEZIER:
        return (atEnd ? b.GetParameter(P4) : a.GetParameter(P5)) / duration;
    case SPAN_LINEAR:
        return (b.GetValue() - a.GetValue()) / duration;
    case SPAN_STEPPED:
        return 0;
    default: {
        const BezierSpan c = MakeBezierSpan(a, b);
        const float dx = atEnd ? c.x3 - c.x2 : c.x1 - c.x0;
        const float dy = atEnd ? c.y3 - c.y2 : c.y1 - c.y0;
        // The slope of the Bezier handle; a vertical handle with dx 0 falls back to the slope of
        // the chord.
        return dx != 0 ? dy / dx : (b.GetValue() - a.GetValue()) / duration;
    }
    }
}

float CEnvelope::PreValue(float time) const
{
    const float firstValue = keys_.front()->GetValue();
    const float lastValue = keys_.back()->GetValue();
    const float length = length_;
    switch (preBehaviour_) {
    case BEHAVIOUR_CONSTANT:
        return firstValue;
    case BEHAVIOUR_REPEAT:
    case BEHAVIOUR_OFFSET: {
        if (!(length > 0))
            return firstValue;
        // Rem keeps the sign of a negative offset, so r is moved into 0..length. With keys 0..10,
        // time -3 gives r = 7 and is evaluated at time 7.
        float r = Rem(time - firstTime_, length);
        if (r < 0)
            r += length;
        const float value = SpanValue(firstTime_ + r);
        if (preBehaviour_ == BEHAVIOUR_REPEAT)
            return value;
        // Offset adds one rise of the key range per cycle. floor puts time -3 in cycle -1, so the
        // value drops by lastValue - firstValue.
        const float cycles = std::floor((time - firstTime_) / length);
        return value + cycles * (lastValue - firstValue);
    }
    case BEHAVIOUR_OSCILLATE: {
        if (!(length > 0))
            return firstValue;
        // Counts whole lengths back from the last key; an odd count runs the range backward. With
        // keys 0..10, time -3 gives n = 1 and maps to 3, while time -13 gives n = 2 and maps to 7.
        const float n = std::trunc((lastTime_ - time) / length);
        const float mapped = IsOdd(n) ? firstTime_ + Rem(firstTime_ - time, length) : lastTime_ - Rem(lastTime_ - time, length);
        return SpanValue(mapped);
    }
    case BEHAVIOUR_LINEAR:
        return firstValue + EndSlope(false) * (time - firstTime_);
    // An unknown behaviour contributes 0, so Evaluate returns only the reference value.
    default:
        return 0;
    }
}

float CEnvelope::PostValue(float time) const
{
    const float firstValue = keys_.front()->GetValue();
    const float lastValue = keys_.back()->GetValue();
    const float length = length_;
    switch (postBehaviour_) {
    case BEHAVIOUR_CONSTANT:
        return lastValue;
    case BEHAVIOUR_REPEAT:
    case BEHAVIOUR_OFFSET: {
        if (!(length > 0))
            return lastValue;
        // The offset past the first key is positive, so Rem already lies in 0..length. With keys
        // 0..10, time 23 maps to 3, and time 20 maps to the first key rather than the last.
        const float value = SpanValue(firstTime_ + Rem(time - firstTime_, length));
        if (postBehaviour_ == BEHAVIOUR_REPEAT)
            return value;
        const float cycles = std::floor((time - firstTime_) / length);
        return value + cycles * (lastValue - firstValue);
    }
    case BEHAVIOUR_OSCILLATE: {
        if (!(length > 0))
            return lastValue;
        // With keys 0..10, time 13 gives n = 1 and maps to 10 - 3 = 7; time 23 gives n = 2 and
        // maps to 3.
        const float n = std::trunc((time - firstTime_) / length);
        const float mapped = IsOdd(n) ? lastTime_ - Rem(time - lastTime_, length) : firstTime_ + Rem(time - firstTime_, length);
        return SpanValue(mapped);
    }
    case BEHAVIOUR_LINEAR:
        return lastValue + EndSlope(true) * (time - lastTime_);
    default:
        return 0;
    }
}

void CEnvelope::Dump(CLog *log)
{
    QIM_ASSERT(log != nullptr);
    log->WriteLine("Keys count = %d", GetKeysCount());
    // The behaviours are written as their numeric enum values.
    log->WriteLine("Pre - Behavior = %d", preBehaviour_);
    log->WriteLine("Post - Behavior = %d", postBehaviour_);
    log->WriteLine("Reference value = %f", static_cast<double>(referenceValue_));
    for (int i = 0; i < GetKeysCount(); ++i) {
        log->WriteLine("Key %d", i);
        log->Indent(1);
        keys_[static_cast<size_t>(i)]->Dump(log);
        log->Unindent(1);
    }
}
