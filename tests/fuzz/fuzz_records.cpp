// Feeds envelope, key, value and motion records to their readers. The first byte picks the
// reader; whatever reads back must write, read again and keep its shape.
#include "world3d/qim_records.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Writes with `write`, then reads the bytes back with `read`.
template <class T, class Write, class Read>
std::unique_ptr<T> RoundTrip(const T &object, Write write, Read read)
{
    char *buffer = nullptr;
    size_t size = 0;
    // open_memstream grows the buffer as it writes. buffer and size are valid only after fclose,
    // which is why reading starts only after the stream is closed.
    std::FILE *out = open_memstream(&buffer, &size);
    if (!out)
        return nullptr;
    if (!write(out, object)) {
        std::fclose(out);
        std::free(buffer);
        return nullptr;
    }
    std::fclose(out);
    std::unique_ptr<T> back;
    // Empty output is never passed to fmemopen; it leaves back null and ends in the abort below.
    if (size > 0)
        if (std::FILE *in = fmemopen(buffer, size, "rb")) {
            back = read(in);
            std::fclose(in);
        }
    std::free(buffer);
    if (!back)
        std::abort(); // a record we wrote ourselves must read back
    return back;
}

void Exercise(const CEnvelope &envelope)
{
    // Key times must be non-decreasing; equal neighbouring times are allowed.
    for (int i = 1; i < envelope.GetKeysCount(); ++i)
        if (envelope.GetKeyTime(i - 1) > envelope.GetKeyTime(i))
            std::abort();
    if (envelope.GetKeysCount() == 0)
        return;
    const float first = envelope.GetKeyTime(0);
    const float last = envelope.GetKeyTime(envelope.GetKeysCount() - 1);
    // Evaluates at both ends, the midpoint, 7.5 outside each end and at ±1e30. For keys at 0 and
    // 10 that is 0, 10, 5, -7.5, 17.5 and the two extremes.
    for (float t : {first, last, (first + last) / 2, first - 7.5f, last + 7.5f, -1.0e30f, 1.0e30f})
        (void)envelope.Evaluate(t);
}

void Exercise(const CMotion &motion)
{
    for (int i = 0; i < motion.GetChannelsCount(); ++i)
        if (const CEnvelope *envelope = motion.GetChannel(i)->GetEnvelope())
            Exercise(*envelope);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // The size check leaves at least one record byte after the selector, so fmemopen never gets an
    // empty buffer.
    std::FILE *in = fmemopen(const_cast<uint8_t *>(data + 1), size - 1, "rb");
    if (!in)
        return 0;
    // The selector is taken modulo 4: for example byte 6 gives 2 and reads a value record, and 3,
    // 7, 11 and so on read a motion.
    switch (data[0] % 4) {
    case 0:
        if (std::unique_ptr<CEnvelope> envelope = ReadEnvelopeBody(in)) {
            Exercise(*envelope);
            auto back = RoundTrip(*envelope, WriteEnvelopeBody, ReadEnvelopeBody);
            if (back->GetKeysCount() != envelope->GetKeysCount())
                std::abort();
        }
        break;
    case 1:
        if (std::unique_ptr<CKey> key = ReadKeyRecord(in))
            RoundTrip(*key, WriteKeyRecord, ReadKeyRecord);
        break;
    case 2:
        if (std::unique_ptr<CValue> value = ReadValueRecord(in)) {
            auto back = RoundTrip(*value, WriteValueRecord, ReadValueRecord);
            // A value must keep both its envelope flag and its key count through the round trip.
            if (back->HasEnvelope() != value->HasEnvelope() || back->GetKeysCount() != value->GetKeysCount())
                std::abort();
            (void)value->GetValue(1.0f);
        }
        break;
    default:
        if (std::unique_ptr<CMotion> motion = ReadMotionRecord(in)) {
            Exercise(*motion);
            auto back = RoundTrip(*motion, WriteMotionRecord, ReadMotionRecord);
            if (back->GetChannelsCount() != motion->GetChannelsCount())
                std::abort();
        }
        break;
    }
    // The input stream is closed after every branch, whether or not its reader kept anything.
    std::fclose(in);
    return 0;
}
