// The displacement an output's head sees: three sines and a noise, chosen by the seed. Its
// magnitude stays below kBound. The mean over a window of samples is computed in closed
// form, so averaging over 65 536 samples costs no more than one sample.
#ifndef KVX7_MODEL_SIGNAL_H
#define KVX7_MODEL_SIGNAL_H

#include <array>
#include <cstdint>

namespace kvx7::model {

class Signal {
public:
    static constexpr double kBound = 0.9;

    Signal(uint64_t seed, unsigned output);

    // The mean over the count samples that end with a given one, samples period µs apart.
    class Window {
    public:
        // The mean over the window ending with sample number `sample`, taken at `time` µs.
        double Mean(int64_t sample, int64_t time) const;

    private:
        friend class Signal;
        const Signal* signal_ = nullptr;
        int64_t centreShift_ = 0;         // from the last sample to the window's centre, µs
        uint32_t count_ = 1;
        std::array<double, 3> gain_{};    // how much of each sine survives the mean
    };
    Window Averaging(int64_t period, uint32_t count) const;

private:
    struct Tone {
        double amplitude;
        uint64_t milliHertz;
        double phase;
    };
    // The noise of sample k is Walk(k) - Walk(k - 1), so that the noise of a window is a
    // difference of two walk values.
    double Walk(int64_t sample) const;

    std::array<Tone, 3> tones_;
    uint64_t noiseKey_;
};

// A 64-bit mix (splitmix64); deterministic randomness for the signal and the faults.
uint64_t Mix(uint64_t x);

}  // namespace kvx7::model

#endif  // KVX7_MODEL_SIGNAL_H
