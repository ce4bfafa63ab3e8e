#pragma once
// Binary records of keys, envelopes, animated values and motions, and the E3D1/K3D1 files.
// Readers never read past the end of the file: a record cut short yields no object.

#include "foundation/qim_envelope.h"
#include "foundation/qim_key.h"
#include "foundation/qim_value.h"
#include "world3d/qim_motion.h"

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

constexpr size_t kKeyRecordSize = 36;
// Pre- and post-behaviour bytes and the 16-bit key count.
constexpr size_t kEnvelopeHeaderSize = 4;
// Envelope flag and constant.
constexpr size_t kValueHeaderSize = 5;
// Length and the 32-bit channel count.
constexpr size_t kMotionHeaderSize = 8;
// The key count of an envelope body is 16 bits wide.
constexpr int kMaxEnvelopeRecordKeys = 32767;

// Records at the current position of an open binary file.
std::unique_ptr<CKey> ReadKeyRecord(std::FILE *file);
bool WriteKeyRecord(std::FILE *file, const CKey &key);
std::unique_ptr<CEnvelope> ReadEnvelopeBody(std::FILE *file);
// Fails without writing when the envelope has more keys than the record can count.
bool WriteEnvelopeBody(std::FILE *file, const CEnvelope &envelope);
std::unique_ptr<CValue> ReadValueRecord(std::FILE *file);
bool WriteValueRecord(std::FILE *file, const CValue &value);
std::unique_ptr<CMotion> ReadMotionRecord(std::FILE *file);
bool WriteMotionRecord(std::FILE *file, const CMotion &motion);

// Files of their own: "E3D1" + envelope body, "K3D1" + key record. A file that cannot be opened
// is reported in a message box; a wrong tag yields nothing, silently.
std::unique_ptr<CEnvelope> ReadEnvelopeFile(const std::string &path);
bool WriteEnvelopeFile(const std::string &path, const CEnvelope &envelope);
std::unique_ptr<CKey> ReadKeyFile(const std::string &path);
bool WriteKeyFile(const std::string &path, const CKey &key);
