#pragma once
// CEnvelope: a scalar animation curve of keys joined by shaped spans, with end behaviours.

#include "foundation/qim_key.h"
#include "foundation/qim_named.h"

#include <memory>
#include <vector>

// What an envelope yields before its first key (pre) or after its last key (post).
enum : int8_t {
    BEHAVIOUR_RESET = 0,
    BEHAVIOUR_CONSTANT = 1,
    BEHAVIOUR_REPEAT = 2,
    BEHAVIOUR_OSCILLATE = 3,
    BEHAVIOUR_OFFSET = 4,
    BEHAVIOUR_LINEAR = 5,
};

class CEnvelope : public CNamed {
public:
    CEnvelope() = default;
    CEnvelope(const CEnvelope &other);
    CEnvelope &operator=(const CEnvelope &other);
    ~CEnvelope() override;
    void Dump(CLog *log) override;

    std::unique_ptr<CEnvelope> Clone() const { return std::make_unique<CEnvelope>(*this); }

    void SetPreBehaviour(int8_t behaviour) { preBehaviour_ = behaviour; }
    void SetPostBehaviour(int8_t behaviour) { postBehaviour_ = behaviour; }
    int8_t GetPreBehaviour() const { return preBehaviour_; }
    int8_t GetPostBehaviour() const { return postBehaviour_; }
    void SetReferenceValue(float value) { referenceValue_ = value; }
    float GetReferenceValue() const { return referenceValue_; }

    // Inserts the key in time order and refreshes the TCB tangents it affects. A key at the
    // first key's time (or at a time that compares with nothing, NaN) is dropped: returns false.
    bool AddKey(std::unique_ptr<CKey> key);

    int GetKeysCount() const { return static_cast<int>(keys_.size()); }
    CKey *GetKey(int index) const;
    float GetKeyValue(int index) const { return GetKey(index)->GetValue(); }
    float GetKeyTime(int index) const { return GetKey(index)->GetTime(); }
    uint8_t GetKeySpanType(int index) const { return GetKey(index)->GetSpanType(); }
    float GetKeyParameter(int index, int parameter) const { return GetKey(index)->GetParameter(parameter); }

    float GetLength() const { return length_; }
    float GetFirstTime() const { return firstTime_; }
    float GetLastTime() const { return lastTime_; }

    // Value at `time`; the envelope must have keys.
    float Evaluate(float time) const;
    // Evaluate minus the value of key 0.
    float EvaluateRelative(float time) const;

private:
    void RecomputeTangents(int index);
    float SpanValue(float time) const;
    float PreValue(float time) const;
    float PostValue(float time) const;
    // Slope (value per time unit) of the curve at its first or last key, for linear extrapolation.
    float EndSlope(bool atEnd) const;

    float referenceValue_ = 0;
    float firstTime_ = 1.0e30f;
    float lastTime_ = -1.0e30f;
    float length_ = 0;
    std::vector<std::unique_ptr<CKey>> keys_;
    int8_t preBehaviour_ = BEHAVIOUR_CONSTANT;
    int8_t postBehaviour_ = BEHAVIOUR_CONSTANT;
};
