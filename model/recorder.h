// The data buffer: records both outputs together at every step-th sample after a start,
// keeps points before the trigger up to the trigger point, then stores up to the store
// count, and either stops there (self stop) or goes on keeping the latest points.
#ifndef KVX7_MODEL_RECORDER_H
#define KVX7_MODEL_RECORDER_H

#include <array>
#include <cstdint>
#include <vector>

namespace kvx7::model {

enum class BufferState : uint8_t {
    Stopped = 0,  // not recording; what was recorded stays readable
    Waiting = 1,  // recording, waiting for the trigger point
    Storing = 2,  // recording after the trigger point
    Full = 3,     // stopped by itself: the store count was reached with self stop on
};

enum class TriggerType : uint8_t {
    Start = 0,   // the start is the trigger: no points before it
    Either = 1,  // an event of OUT1 or of OUT2
    Both = 2,    // events of OUT1 and OUT2 at the same sample
};

// The settings a recording runs with, taken when it starts.
struct RecordPlan {
    uint32_t step = 1;        // every step-th sample is recorded
    uint32_t capacity = 1;    // store count
    uint32_t before = 0;      // points kept before the trigger point (trigger point - 1)
    TriggerType trigger = TriggerType::Start;
    std::array<uint8_t, 2> condition{};  // event condition of each output
    uint64_t delay = 0;       // recorded samples from the event to the trigger point
    bool selfStop = true;
};

class Recorder {
public:
    static constexpr uint32_t kMostTriggers = 96000;

    // The first recorded sample is start + step.
    void Start(const RecordPlan& plan, int64_t start);
    void Stop();

    BufferState state() const { return state_; }
    bool recording() const { return state_ == BufferState::Waiting || state_ == BufferState::Storing; }
    const RecordPlan& plan() const { return plan_; }
    // The number of the next sample to record.
    int64_t next() const { return next_; }
    // Leaves at most `most` samples to record up to the present sample; older ones are lost.
    void Skip(int64_t present, uint64_t most);
    // Records the next sample: both outputs' values, and whether each output's event
    // condition holds there.
    void Record(const std::array<int32_t, 2>& values, const std::array<bool, 2>& events);

    uint32_t points() const { return count_; }
    uint32_t triggers() const { return triggers_; }
    // Point index 0 is the oldest point kept.
    int32_t Value(unsigned output, uint32_t index) const {
        const uint32_t at = first_ + index;
        return data_[output][at < plan_.capacity ? at : at - plan_.capacity];
    }

private:
    void Push(const std::array<int32_t, 2>& values);
    void DropOldest();

    RecordPlan plan_;
    BufferState state_ = BufferState::Stopped;
    int64_t next_ = 0;
    bool armed_ = false;  // the event was seen; the delay runs
    uint64_t delayLeft_ = 0;
    uint32_t triggers_ = 0;
    std::array<std::vector<int32_t>, 2> data_;
    uint32_t first_ = 0;
    uint32_t count_ = 0;
};

}  // namespace kvx7::model

#endif  // KVX7_MODEL_RECORDER_H
