#pragma once
// Little-endian binary reader over a fixed run of bytes. A read that would cross the end
// raises the end-of-stream error and consumes nothing.

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#include "core/Errors.h"
#include "core/Object.h"

namespace gamecore {

class BinaryReader : public Object {
public:
    GC_CLASS_NAME("System.IO.BinaryReader")

    /// Reads from the first byte of the data; the bytes must outlive the reader.
    explicit BinaryReader(std::span<const uint8_t> data) : data_(data) {}

    uint8_t ReadByte() { return Get<uint8_t>(); }
    int16_t ReadInt16() { return Get<int16_t>(); }
    uint16_t ReadUInt16() { return Get<uint16_t>(); }
    int32_t ReadInt32() { return Get<int32_t>(); }
    uint32_t ReadUInt32() { return Get<uint32_t>(); }
    int64_t ReadInt64() { return Get<int64_t>(); }
    uint64_t ReadUInt64() { return Get<uint64_t>(); }

    [[nodiscard]] size_t Position() const { return position_; }
    [[nodiscard]] size_t Length() const { return data_.size(); }
    [[nodiscard]] size_t Remaining() const { return data_.size() - position_; }

private:
    template <typename V>
    V Get() {
        static_assert(std::is_integral_v<V>);
        constexpr size_t kSize = sizeof(V);
        if (Remaining() < kSize)
            Throw<EndOfStreamError>("unable to read beyond the end of the stream: {0} bytes at {1} of {2}", kSize,
                                    position_, data_.size());
        std::make_unsigned_t<V> bits = 0;
        for (size_t i = 0; i < kSize; ++i)
            bits |= static_cast<std::make_unsigned_t<V>>(static_cast<std::make_unsigned_t<V>>(data_[position_ + i]) << (8 * i));
        position_ += kSize;
        return static_cast<V>(bits);
    }

    std::span<const uint8_t> data_;
    size_t position_ = 0;
};

}  // namespace gamecore
