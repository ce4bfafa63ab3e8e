/*
 * Writes and reads keys, envelopes, animated values and motions as fixed little-endian binary
 * records at the current position of a C file stream, and wraps envelopes and keys in small tagged
 * files. Records nest: a motion header is followed by value records, a value record may carry an
 * envelope body, and an envelope body is followed by its key records. Each reader therefore calls
 * the one below it and returns null as soon as any inner read fails. Counts read from a header are
 * checked against the bytes left before any object is made, and writers check the key limit before
 * the first byte goes out.
 */
#include "world3d/qim_records.h"

#include "foundation/qim_message.h"
#include "platform/files/qim_fs.h"
#include "platform/system/qim_byte_reader.h"

#include <cstdint>
#include <cstring>

namespace {

// Four-byte tags that open an envelope file and a key file; they are compared byte for byte, with
// no terminating zero.
const char kEnvelopeTag[4] = {'E', '3', 'D', '1'};
const char kKeyTag[4] = {'K', '3', 'D', '1'};

// True only when every requested byte was transferred, so a short read at end of file counts as
// failure.
bool ReadExact(std::FILE *file, void *data, size_t size) { return std::fread(data, 1, size, file) == size; }

bool WriteExact(std::FILE *file, const void *data, size_t size) { return std::fwrite(data, 1, size, file) == size; }

using qim::platform::LoadF32LE;
using qim::platform::LoadU32LE;
using qim::platform::StoreF32LE;
using qim::platform::StoreU32LE;

// Bytes between the position and the end, or -1 when the stream cannot tell (a pipe).
long RemainingBytes(std::FILE *file)
{
    // The position is saved, the stream is sent to its end to measure it, and then put back, so
    // the caller's read position is unchanged; at position 40 of a 112-byte file the result is 72.
    const long position = std::ftell(file);
    if (position < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    const long end = std::ftell(file);
    std::fseek(file, position, SEEK_SET);
    return end < position ? 0 : end - position;
}

// A count read from a file is believed only when the file still holds that many records.
bool CountFits(std::FILE *file, long long count, size_t minRecordSize)
{
    // A negative count comes from a signed 16-bit or 32-bit field whose high bit is set.
    if (count < 0)
        return false;
    const long remaining = RemainingBytes(file);
    // Each record needs at least minRecordSize bytes, so the count may not exceed the remaining
    // bytes divided by it: with 100 bytes left and 36-byte keys, 2 keys are accepted and 3
    // rejected. When the size is unknown the count is believed, and the record readers stop at the
    // first short read instead.
    return remaining < 0 || count <= remaining / static_cast<long long>(minRecordSize);
}

} // namespace

std::unique_ptr<CKey> ReadKeyRecord(std::FILE *file)
{
    // Key record layout: value at byte 0, time at 4, span type at 8, three padding bytes, then the
    // parameters as consecutive 32-bit floats from byte 12.
    uint8_t bytes[kKeyRecordSize];
    if (!file || !ReadExact(file, bytes, sizeof bytes))
        return nullptr;
    auto key = std::make_unique<CKey>();
    for (int i = 0; i < CKey::kParameterCount; ++i)
        key->SetParameter(i, LoadF32LE(bytes + 12 + 4 * i));
    key->SetSpanType(bytes[8]);
    key->SetTime(LoadF32LE(bytes + 4));
    key->SetValue(LoadF32LE(bytes));
    return key;
}

bool WriteKeyRecord(std::FILE *file, const CKey &key)
{
    uint8_t bytes[kKeyRecordSize];
    StoreF32LE(bytes, key.GetValue());
    StoreF32LE(bytes + 4, key.GetTime());
    bytes[8] = key.GetSpanType();
    // The three padding bytes get a fixed fill value; the reader never looks at them.
    bytes[9] = bytes[10] = bytes[11] = 0xCC;
    for (int i = 0; i < CKey::kParameterCount; ++i)
        StoreF32LE(bytes + 12 + 4 * i, key.GetParameter(i));
    return file && WriteExact(file, bytes, sizeof bytes);
}

std::unique_ptr<CEnvelope> ReadEnvelopeBody(std::FILE *file)
{
    uint8_t header[kEnvelopeHeaderSize];
    if (!file || !ReadExact(file, header, sizeof header))
        return nullptr;
    // The count is signed 16-bit, so a stored value with the high bit set comes out negative and
    // CountFits rejects it.
    const int count = qim::platform::LoadI16LE(header + 2);
    if (!CountFits(file, count, kKeyRecordSize))
        return nullptr;
    auto envelope = std::make_unique<CEnvelope>();
    envelope->SetPreBehaviour(static_cast<int8_t>(header[0]));
    envelope->SetPostBehaviour(static_cast<int8_t>(header[1]));
    // A key that cannot be read discards the whole envelope, including the keys already added.
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<CKey> key = ReadKeyRecord(file);
        if (!key)
            return nullptr;
        envelope->AddKey(std::move(key));
    }
    return envelope;
}

bool WriteEnvelopeBody(std::FILE *file, const CEnvelope &envelope)
{
    const int count = envelope.GetKeysCount();
    // Over the limit nothing is written, so the stream holds no partial header.
    if (!file || count > kMaxEnvelopeRecordKeys)
        return false;
    // Header bytes are pre-behaviour, post-behaviour, then the count with its low byte first; for
    // 300 keys the count bytes are 0x2C and 0x01.
    const uint8_t header[kEnvelopeHeaderSize] = {static_cast<uint8_t>(envelope.GetPreBehaviour()),
                                                 static_cast<uint8_t>(envelope.GetPostBehaviour()), uint8_t(count),
                                                 uint8_t(count >> 8)};
    if (!WriteExact(file, header, sizeof header))
        return false;
    for (int i = 0; i < count; ++i)
        if (!WriteKeyRecord(file, *envelope.GetKey(i)))
            return false;
    return true;
}

std::unique_ptr<CValue> ReadValueRecord(std::FILE *file)
{
    uint8_t header[kValueHeaderSize];
    if (!file || !ReadExact(file, header, sizeof header))
        return nullptr;
    // Byte 0 is the envelope flag and bytes 1 to 4 the constant; only a flag of exactly 1 means an
    // envelope body follows, and any other value gives a plain constant.
    auto value = std::make_unique<CValue>(LoadF32LE(header + 1));
    if (header[0] == 1) {
        std::unique_ptr<CEnvelope> envelope = ReadEnvelopeBody(file);
        if (!envelope)
            return nullptr;
        value->SetEnvelope(std::move(envelope));
    }
    return value;
}

bool WriteValueRecord(std::FILE *file, const CValue &value)
{
    uint8_t header[kValueHeaderSize];
    header[0] = value.HasEnvelope() ? 1 : 0;
    StoreF32LE(header + 1, value.GetValue());
    if (!file)
        return false;
    // Check the envelope first so that a failure leaves no half record behind.
    if (value.HasEnvelope() && value.GetEnvelope()->GetKeysCount() > kMaxEnvelopeRecordKeys)
        return false;
    if (!WriteExact(file, header, sizeof header))
        return false;
    // Without an envelope the record is the 5-byte header alone.
    return !value.HasEnvelope() || WriteEnvelopeBody(file, *value.GetEnvelope());
}

std::unique_ptr<CMotion> ReadMotionRecord(std::FILE *file)
{
    uint8_t header[kMotionHeaderSize];
    if (!file || !ReadExact(file, header, sizeof header))
        return nullptr;
    // The 32-bit count is taken as signed, so stored counts of 2,147,483,648 or more become
    // negative and are rejected.
    const int32_t count = static_cast<int32_t>(LoadU32LE(header + 4));
    // A channel needs at least its 5-byte value header, the smallest size a value record can have.
    if (!CountFits(file, count, kValueHeaderSize))
        return nullptr;
    auto motion = std::make_unique<CMotion>();
    motion->SetLength(LoadF32LE(header));
    for (int32_t i = 0; i < count; ++i) {
        std::unique_ptr<CValue> value = ReadValueRecord(file);
        if (!value)
            return nullptr;
        motion->AddChannel(std::move(value));
    }
    return motion;
}

bool WriteMotionRecord(std::FILE *file, const CMotion &motion)
{
    if (!file)
        return false;
    // Every channel's envelope is checked before the header is written, so a motion that cannot be
    // stored leaves nothing in the file.
    for (int i = 0; i < motion.GetChannelsCount(); ++i)
        if (const CEnvelope *envelope = motion.GetChannel(i)->GetEnvelope(); envelope && envelope->GetKeysCount() > kMaxEnvelopeRecordKeys)
            return false;
    uint8_t header[kMotionHeaderSize];
    StoreF32LE(header, motion.GetLength());
    StoreU32LE(header + 4, static_cast<uint32_t>(motion.GetChannelsCount()));
    if (!WriteExact(file, header, sizeof header))
        return false;
    for (int i = 0; i < motion.GetChannelsCount(); ++i)
        if (!WriteValueRecord(file, *motion.GetChannel(i)))
            return false;
    return true;
}

std::unique_ptr<CEnvelope> ReadEnvelopeFile(const std::string &path)
{
    qim::platform::FilePtr file = qim::platform::OpenFile(path, "rb");
    if (!file) {
        ShowMessage("Can't open %s envelope file for read!", path.c_str());
        return nullptr;
    }
    char tag[4];
    // A short file or a different tag returns null without a message; only a failure to open is
    // reported.
    if (!ReadExact(file.get(), tag, sizeof tag) || std::memcmp(tag, kEnvelopeTag, sizeof tag) != 0)
        return nullptr;
    return ReadEnvelopeBody(file.get());
}

bool WriteEnvelopeFile(const std::string &path, const CEnvelope &envelope)
{
    // Checked before the file is opened, so an envelope that cannot be stored does not truncate an
    // existing file.
    if (envelope.GetKeysCount() > kMaxEnvelopeRecordKeys)
        return false;
    qim::platform::FilePtr file = qim::platform::OpenFile(path, "wb");
    if (!file) {
        ShowMessage("Can't open %s envelope file for write!", path.c_str());
        return false;
    }
    const bool written = WriteExact(file.get(), kEnvelopeTag, sizeof kEnvelopeTag) && WriteEnvelopeBody(file.get(), envelope);
    // The stream is released from its holder and closed here so that a failed close, where
    // buffered bytes are written out, also counts as failure; fclose is evaluated first, so it
    // runs even when writing failed.
    return std::fclose(file.release()) == 0 && written;
}

std::unique_ptr<CKey> ReadKeyFile(const std::string &path)
{
    qim::platform::FilePtr file = qim::platform::OpenFile(path, "rb");
    if (!file) {
        ShowMessage("Can't open %s key file for read!", path.c_str());
        return nullptr;
    }
    char tag[4];
    if (!ReadExact(file.get(), tag, sizeof tag) || std::memcmp(tag, kKeyTag, sizeof tag) != 0)
        return nullptr;
    return ReadKeyRecord(file.get());
}

bool WriteKeyFile(const std::string &path, const CKey &key)
{
    qim::platform::FilePtr file = qim::platform::OpenFile(path, "wb");
    if (!file) {
        ShowMessage("Can't open %s key file for write!", path.c_str());
        return false;
    }
    // Same layout as the envelope file: the tag, then one 36-byte key record.
    const bool written = WriteExact(file.get(), kKeyTag, sizeof kKeyTag) && WriteKeyRecord(file.get(), key);
    return std::fclose(file.release()) == 0 && written;
}
