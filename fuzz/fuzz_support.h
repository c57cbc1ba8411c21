// Shared by the fuzz targets. An input is a few parameter bytes (the target's own layout,
// given at the top of each target) followed by the bytes the controller sends back, which
// the scripted fake driver hands to the library as the reply to its request.
//
// Each call is checked for what must always hold: the result is one of the library's own
// codes (the fake driver injects no status here); the last result reads back the same; a
// controller error code is left only by an error reply and is the one its characters spell;
// the caller's buffer, filled with a sentinel and followed by poisoned guard bytes, changes
// only where a successful call may write.
#ifndef KVX7_FUZZ_FUZZ_SUPPORT_H
#define KVX7_FUZZ_FUZZ_SUPPORT_H

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "KVX7_DLL64.h"
#include "fake_d2xx/fake_d2xx.h"
#include "reliability/protocol_checks.h"

namespace kvx7::fuzz {

// Stops the run with a finding: libFuzzer saves the input that led here.
[[noreturn]] inline void Violated(const char* what, uint32_t result) {
    std::fprintf(stderr, "invariant violated: %s (result %u)\n", what, static_cast<unsigned>(result));
    std::abort();
}
inline void Require(bool holds, const char* what, uint32_t result = 0) {
    if (!holds) {
        Violated(what, result);
    }
}

// The parameter bytes in front of the reply, read one at a time; past the end they read 0.
class Input {
public:
    Input(const uint8_t* data, std::size_t size, std::size_t parameterBytes)
        : data_(data), parameters_(std::min(size, parameterBytes)), size_(size) {}
    uint8_t Byte(std::size_t i) const { return i < parameters_ ? data_[i] : 0; }
    uint32_t Word(std::size_t i) const {
        uint32_t value = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            value |= static_cast<uint32_t>(Byte(i + k)) << (8 * k);
        }
        return value;
    }
    std::string_view reply() const { return {reinterpret_cast<const char*>(data_) + parameters_, size_ - parameters_}; }

private:
    const uint8_t* data_;
    std::size_t parameters_;
    std::size_t size_;
};

// One controller behind the fake driver, answering the next request with reply. The handle
// is closed first, so every input starts on a line in step whatever the input before it
// left: a run depends on its own input alone.
inline FT_HANDLE ControllerReplying(std::string_view reply) {
    KVX7_Close(FakeD2xx_Handle());
    FakeD2xx_Reset();
    FakeD2xx_AddReply(reply.data(), static_cast<uint32_t>(reply.size()));
    return FakeD2xx_Handle();
}

// The caller's buffer: size bytes of sentinel, then guard bytes that no access may touch.
class GuardedBuffer {
public:
    static constexpr unsigned char kSentinel = 0xA5;
    static constexpr std::size_t kGuard = 32;

    explicit GuardedBuffer(std::size_t size) : size_(size), bytes_(size + kGuard, kSentinel) {
        ASAN_POISON_MEMORY_REGION(bytes_.data() + size_, kGuard);
    }
    ~GuardedBuffer() { ASAN_UNPOISON_MEMORY_REGION(bytes_.data() + size_, kGuard); }
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    char* data() { return reinterpret_cast<char*>(bytes_.data()); }
    const char* data() const { return reinterpret_cast<const char*>(bytes_.data()); }
    std::size_t size() const { return size_; }
    std::string_view text() const { return {data(), size_}; }
    // Also puts content in place of the sentinel (a write's input).
    void Fill(std::string_view content) { std::memcpy(data(), content.data(), std::min(content.size(), size_)); }

    bool Untouched() const {
        return std::all_of(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(size_),
                           [](unsigned char b) { return b == kSentinel; });
    }
    // Checks the guard bytes after the call (also without AddressSanitizer).
    void RequireGuardIntact(uint32_t result) {
        ASAN_UNPOISON_MEMORY_REGION(bytes_.data() + size_, kGuard);
        Require(std::all_of(bytes_.begin() + static_cast<std::ptrdiff_t>(size_), bytes_.end(),
                            [](unsigned char b) { return b == kSentinel; }),
                "a byte past the caller's buffer was written", result);
        ASAN_POISON_MEMORY_REGION(bytes_.data() + size_, kGuard);
    }

private:
    std::size_t size_;
    std::vector<unsigned char> bytes_;
};

// The checks every call passes, given the bytes the controller sent.
inline void RequireDocumentedOutcome(uint32_t result, std::string_view sent) {
    Require(reliability::LibraryResult(result), "result is not a documented code", result);
    int32_t controllerCode = 12345;
    Require(KVX7_GetLastError(&controllerCode) == result, "last result differs from the result", result);
    if (result == KVX7_ERR_CONTROLLER) {
        Require(sent.substr(0, 4) == "%EE!", "controller error without an error reply", result);
        Require(controllerCode == reliability::ControllerCodeOf(sent), "controller error code differs from the reply's", result);
    } else {
        Require(controllerCode == 0, "controller error code left without a controller error", result);
    }
    Require(result != KVX7_ERR_MEMORY, "out of memory on a small reply", result);
}

// Number of calls the fake driver saw of function.
inline uint32_t DriverCalls(const char* function) {
    uint32_t count = 0;
    FakeD2xxCall call{};
    for (uint32_t i = 0; FakeD2xx_GetCall(i, &call) != 0; ++i) {
        count += std::strcmp(call.function, function) == 0 ? 1 : 0;
    }
    return count;
}

// The point range of a buffered transfer, from parameter bytes 1 to 9: byte 1 the point count
// less one, bytes 2 to 5 where the range starts; with raw set, bytes 2 to 5 and 6 to 9 are the
// start and end points as they are (mostly refused).
struct PointRange {
    uint32_t start;
    uint32_t end;
    bool valid;
    std::size_t points() const { return valid ? end - start + 1 : 0; }

    PointRange(const Input& input, uint32_t maximumPoint, bool raw) {
        if (raw) {
            start = input.Word(2);
            end = input.Word(6);
        } else {
            const uint32_t count = 1u + input.Byte(1);
            start = 1 + input.Word(2) % (maximumPoint - count + 1);
            end = start + count - 1;
        }
        valid = start >= 1 && start <= end && end <= maximumPoint;
    }
};
inline constexpr std::size_t kPointRangeParameters = 10;

// A refused range: KVX7_ERR_PARAMETER, nothing sent.
inline void RequireRangeRefused(const PointRange& range, uint32_t result) {
    if (!range.valid) {
        Require(result == KVX7_ERR_PARAMETER, "an invalid point range was not refused", result);
    }
    if (result == KVX7_ERR_PARAMETER) {
        Require(DriverCalls("FT_Write") == 0, "something was sent for a refused call", result);
    }
}

// The reply as a line reader takes it: up to and including its first CR.
inline std::string_view FirstLine(std::string_view reply) {
    const std::size_t cr = reply.find('\r');
    return cr == std::string_view::npos ? reply : reply.substr(0, cr + 1);
}

// One run of a fixed-width buffered read (normal or binary) from a fuzz input: byte 0 flags
// (bit 0 BCC on, bit 1 raw point range, bit 2 OUT2, bit 3 output 2, refused), bytes 1 to 9
// the point range, then the reply. Checks what every outcome must satisfy: a documented
// result, the guard bytes, refusals before anything is sent, the size field never touched,
// the caller's buffer untouched on a failure.
struct FixedWidthRead {
    using Export = uint32_t (*)(FT_HANDLE, uint32_t, BufferDataBlock*, unsigned char);

    FixedWidthRead(const uint8_t* data, std::size_t size, std::size_t pointWidth, Export read)
        : input(data, size, kPointRangeParameters),
          range(input, 99999, (input.Byte(0) & 2) != 0),
          buffer(pointWidth * range.points()),
          reply(input.reply()) {
        constexpr uint32_t kSizeSentinel = 0xA5A5A5A5;
        const uint8_t flags = input.Byte(0);
        const uint32_t output = (flags & 8) != 0 ? 2 : (flags & 4) != 0 ? 1 : 0;
        BufferDataBlock block{range.start, range.end, kSizeSentinel, buffer.data()};
        const FT_HANDLE handle = ControllerReplying(reply);
        result = read(handle, output, &block, (flags & 1) != 0 ? 1 : 0);

        RequireDocumentedOutcome(result, reply);
        buffer.RequireGuardIntact(result);
        RequireRangeRefused(range, result);
        if (output > 1) {
            Require(result == KVX7_ERR_PARAMETER && FakeD2xx_CallCount() == 0, "output 2 not refused before the port", result);
        }
        Require(block.dwDataSize == kSizeSentinel, "a fixed-width read touched the size field", result);
        if (result != KVX7_OK) {
            Require(buffer.Untouched(), "the caller's buffer changed on a failure", result);
        }
    }

    Input input;
    PointRange range;
    GuardedBuffer buffer;
    std::string_view reply;
    uint32_t result = 0;
};

}  // namespace kvx7::fuzz

#endif  // KVX7_FUZZ_FUZZ_SUPPORT_H
