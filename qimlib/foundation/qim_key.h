#pragma once
// CKey: one key of an envelope: time, value, span shape and its parameters.

#include <cstdint>
#include <memory>

class CLog;

// Shape of the span that ends at a key.
enum : uint8_t {
    SPAN_TCB = 0,
    SPAN_HERMITE = 1,
    SPAN_1D_BEZIER = 2,
    SPAN_LINEAR = 3,
    SPAN_STEPPED = 4,
    SPAN_2D_BEZIER = 5,
};

class CKey {
public:
    static constexpr int kParameterCount = 6;

    CKey() = default;
    CKey(const CKey &) = default;
    CKey &operator=(const CKey &) = default;
    virtual ~CKey() = default;
    virtual void Dump(CLog *log) const;

    std::unique_ptr<CKey> Clone() const { return std::make_unique<CKey>(*this); }

    float GetValue() const { return value_; }
    void SetValue(float value) { value_ = value; }
    float GetTime() const { return time_; }
    void SetTime(float time) { time_ = time; }
    uint8_t GetSpanType() const { return spanType_; }
    void SetSpanType(uint8_t type) { spanType_ = type; }
    float GetParameter(int index) const;
    void SetParameter(int index, float value);

    // Kochanek-Bartels tangents, kept by the envelope for keys of SPAN_TCB.
    float GetIncomingTangent() const { return incoming_; }
    float GetOutgoingTangent() const { return outgoing_; }
    void SetTangents(float incoming, float outgoing)
    {
        incoming_ = incoming;
        outgoing_ = outgoing;
    }

private:
    float parameters_[kParameterCount] = {};
    uint8_t spanType_ = SPAN_TCB;
    float time_ = 0;
    float value_ = 0;
    float outgoing_ = 0;
    float incoming_ = 0;
};
