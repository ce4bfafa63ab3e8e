#pragma once
// CValue: the engine's animatable number, a constant or an owned envelope.

#include "foundation/qim_envelope.h"

#include <memory>

class CLog;

class CValue {
public:
    CValue() = default;
    explicit CValue(float value) : value_(value) {}
    explicit CValue(std::unique_ptr<CEnvelope> envelope) : envelope_(std::move(envelope)) {}
    CValue(float value, std::unique_ptr<CEnvelope> envelope) : value_(value), envelope_(std::move(envelope)) {}
    // The copy gets its own clone of the envelope.
    CValue(const CValue &other);
    CValue &operator=(const CValue &other);
    virtual ~CValue() = default;
    virtual void Dump(CLog *log) const;

    std::unique_ptr<CValue> Clone() const { return std::make_unique<CValue>(*this); }

    float GetValue() const { return value_; }
    void SetValue(float value) { value_ = value; }
    // The envelope's value at `time`, or the constant without an envelope. An envelope that has
    // no keys (an empty record in a file) also yields the constant.
    float GetValue(float time) const;

    bool HasEnvelope() const { return envelope_ != nullptr; }
    CEnvelope *GetEnvelope() const { return envelope_.get(); }
    // Deletes the envelope held before and takes the new one (may be null).
    void SetEnvelope(std::unique_ptr<CEnvelope> envelope) { envelope_ = std::move(envelope); }
    int GetKeysCount() const { return envelope_ ? envelope_->GetKeysCount() : 0; }

private:
    float value_ = 0;
    std::unique_ptr<CEnvelope> envelope_;
};
