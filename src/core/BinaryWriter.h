#pragma once
// Little-endian binary writer over a fixed buffer: fixed-width integers, two's complement,
// no padding, no alignment, no length prefix. The buffer never grows: a write that would
// cross its end raises the not-supported error and stores none of its bytes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#include "core/Errors.h"
#include "core/Object.h"

namespace gamecore {

class BinaryWriter : public Object {
public:
    GC_CLASS_NAME("System.IO.BinaryWriter")

    /// Writes from the start of the buffer; the written length starts at 0.
    explicit BinaryWriter(std::span<uint8_t> buffer) : buffer_(buffer) {}

    void WriteByte(uint8_t value) { Put(value); }
    void WriteInt16(int16_t value) { Put(value); }
    void WriteUInt16(uint16_t value) { Put(value); }
    void WriteInt32(int32_t value) { Put(value); }
    void WriteUInt32(uint32_t value) { Put(value); }
    void WriteInt64(int64_t value) { Put(value); }
    void WriteUInt64(uint64_t value) { Put(value); }

    /// Bytes written so far (the records are written front to back, never sought).
    [[nodiscard]] size_t Length() const { return length_; }
    [[nodiscard]] size_t Capacity() const { return buffer_.size(); }

private:
    template <typename V>
    void Put(V value) {
        static_assert(std::is_integral_v<V>);
        constexpr size_t kSize = sizeof(V);
        if (buffer_.size() - length_ < kSize)
            Throw<NotSupportedError>("memory stream is not expandable: writing {0} bytes at {1} of {2}", kSize, length_,
                                     buffer_.size());
        auto bits = static_cast<std::make_unsigned_t<V>>(value);
        for (size_t i = 0; i < kSize; ++i) buffer_[length_ + i] = static_cast<uint8_t>(bits >> (8 * i));
        length_ += kSize;
    }

    std::span<uint8_t> buffer_;
    size_t length_ = 0;
};

}  // namespace gamecore
