// Envelope evaluation speed: evaluations and keys passed per second, by span shape and key count.
#include "foundation/qim_envelope.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Keys sit at whole times 0 to keys-1, with values (i * 7919) % 13 that jump about: i = 1 gives 2
// and i = 2 gives 4. The repeat behaviour lets sweep times past the last key still land on the
// curve.
std::unique_ptr<CEnvelope> MakeEnvelope(int keys, uint8_t span)
{
    auto envelope = std::make_unique<CEnvelope>();
    for (int i = 0; i < keys; ++i) {
        auto key = std::make_unique<CKey>();
        key->SetTime(static_cast<float>(i));
        key->SetValue(static_cast<float>((i * 7919) % 13));
        key->SetSpanType(span);
        key->SetParameter(0, span == SPAN_2D_BEZIER ? -0.3f : 0.2f);
        key->SetParameter(2, 0.3f);
        key->SetParameter(3, 0.5f);
        envelope->AddKey(std::move(key));
    }
    envelope->SetPostBehaviour(BEHAVIOUR_REPEAT);
    return envelope;
}

void EvaluateEnvelope(benchmark::State &state)
{
    const int keys = static_cast<int>(state.range(0));
    const auto span = static_cast<uint8_t>(state.range(1));
    const std::unique_ptr<CEnvelope> envelope = MakeEnvelope(keys, span);
    // Times sweep the whole curve and a little past its end (the repeat behaviour).
    const float step = envelope->GetLength() * 1.25f / 1024;
    // t restarts at 0 after about 1024 evaluations.
    float t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(envelope->Evaluate(t));
        t += step;
        if (t > envelope->GetLength() * 1.25f)
            t = 0;
    }
    state.SetItemsProcessed(state.iterations());
    // On average an evaluation walks half of the keys to find its span.
    state.counters["keys"] = benchmark::Counter(static_cast<double>(state.iterations()) * keys / 2, benchmark::Counter::kIsRate);
}

// Five span types by three key counts make 15 runs. Each pair is {keys, span}, the order that
// range(0), range(1) and ArgNames expect.
void EvaluateArguments(benchmark::internal::Benchmark *b)
{
    for (int span : {SPAN_TCB, SPAN_HERMITE, SPAN_LINEAR, SPAN_STEPPED, SPAN_2D_BEZIER})
        for (int keys : {4, 32, 256})
            b->Args({keys, span});
}

BENCHMARK(EvaluateEnvelope)->Apply(EvaluateArguments)->ArgNames({"keys", "span"});

void AddKeysOutOfOrder(benchmark::State &state)
{
    const int keys = static_cast<int>(state.range(0));
    for (auto _ : state) {
        CEnvelope envelope;
        for (int i = 0; i < keys; ++i) {
            auto key = std::make_unique<CKey>();
            // 7919 is odd, so for the power-of-two counts used, i * 7919 % keys visits each of 0
            // to keys-1 exactly once in scrambled order: with 64 keys, i = 1 gives 47.5 and i = 2
            // gives 30.5.
            key->SetTime(static_cast<float>((i * 7919) % keys) + 0.5f);
            envelope.AddKey(std::move(key));
        }
        benchmark::DoNotOptimize(envelope.GetKeysCount());
    }
    state.SetItemsProcessed(state.iterations() * keys);
}

BENCHMARK(AddKeysOutOfOrder)->Arg(64)->Arg(1024);

} // namespace
