/*
 * Keeps both outputs' values in a ring described by first_ and count_, and moves a recording from
 * Waiting through Storing to Full. Start must come first, since it sizes the ring. Push and
 * DropOldest check for neither a full nor an empty ring, so Record makes room before it pushes.
 */
#include "recorder.h"

namespace kvx7::model {

void Recorder::Start(const RecordPlan& plan, int64_t start) {
    plan_ = plan;
    for (auto& data : data_) {
        data.assign(plan.capacity, 0);
    }
    first_ = 0;
    count_ = 0;
    next_ = start + plan.step;
    armed_ = false;
    delayLeft_ = 0;
    const bool atOnce = plan.trigger == TriggerType::Start;
    triggers_ = atOnce ? 1 : 0;
    state_ = atOnce ? BufferState::Storing : BufferState::Waiting;
}

void Recorder::Stop() {
    if (recording()) {
        state_ = BufferState::Stopped;
    }
}

void Recorder::Skip(int64_t present, uint64_t most) {
    if (!recording() || present < next_) {
        return;
    }
    // Counts the samples due, next_ included: with next_ 10, step 5 and present 27 there are 17 /
    // 5 + 1 = 4 (10, 15, 20, 25), and most = 2 moves next_ to 20.
    const auto pending = static_cast<uint64_t>((present - next_) / plan_.step) + 1;
    if (pending > most) {
        next_ += static_cast<int64_t>((pending - most) * plan_.step);
    }
}

void Recorder::Record(const std::array<int32_t, 2>& values, const std::array<bool, 2>& events) {
    if (!recording()) {
        return;
    }
    next_ += plan_.step;
    const bool event = plan_.trigger == TriggerType::Either ? events[0] || events[1]
                       : plan_.trigger == TriggerType::Both ? events[0] && events[1]
                                                            : false;
    if (event && triggers_ < kMostTriggers) {
        ++triggers_;
    }
    if (state_ == BufferState::Waiting) {
        if (!armed_ && event) {
            armed_ = true;
            delayLeft_ = plan_.delay;
        }
        // With delay 2, the event sample and the one after it still count as points before the
        // trigger, and the third is the trigger point. Later events do not restart the delay.
        if (armed_ && delayLeft_ == 0) {
            state_ = BufferState::Storing;  // this sample is the trigger point
        } else {
            if (armed_) {
                --delayLeft_;
            }
            // Without this return, DropOldest would run on an empty ring and wrap count_ below
            // zero.
            if (plan_.before == 0) {
                return;
            }
            if (count_ == plan_.before) {
                DropOldest();
            }
            Push(values);
            return;
        }
    } else if (count_ == plan_.capacity) {
        DropOldest();  // only without self stop: keep the latest points
    }
    Push(values);
    if (count_ == plan_.capacity && plan_.selfStop) {
        state_ = BufferState::Full;
    }
}

void Recorder::Push(const std::array<int32_t, 2>& values) {
    // With before less than capacity, first_ and count_ are both below capacity here, so one
    // subtraction wraps the sum.
    uint32_t at = first_ + count_;
    if (at >= plan_.capacity) {
        at -= plan_.capacity;
    }
    data_[0][at] = values[0];
    data_[1][at] = values[1];
    ++count_;
}

void Recorder::DropOldest() {
    first_ = first_ + 1 == plan_.capacity ? 0 : first_ + 1;
    --count_;
}

}  // namespace kvx7::model
