/*
 * Pins the byte layout and the bounds behaviour of a writer and a reader that work over fixed
 * buffers supplied by the caller. The writer's output is first compared as raw bytes, then read
 * back through the reader, so the two must agree on widths and byte order. An access that does not
 * fit whole throws and leaves the position where it was.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"

namespace gamecore {
namespace {

TEST(BinaryWriter, WritesLittleEndianTwosComplementWithoutPadding) {
    std::array<uint8_t, 32> buffer{};
    BinaryWriter writer(buffer);
    writer.WriteUInt32(0x01020304u);
    writer.WriteInt64(-2);
    writer.WriteByte(0xAB);
    writer.WriteInt16(-1);
    EXPECT_EQ(writer.Length(), 15u);
    const std::vector<uint8_t> expected{0x04, 0x03, 0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF,
                                        0xFF, 0xFF, 0xFF, 0xAB, 0xFF, 0xFF};
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 15), expected);
}

TEST(BinaryWriter, AWritePastTheEndIsNotSupportedAndStoresNothing) {
    std::array<uint8_t, 10> buffer{};
    buffer.fill(0xEE);
    BinaryWriter writer(buffer);
    writer.WriteUInt32(0);
    writer.WriteUInt16(0);
    // The 4 + 2 bytes written leave 4 of the 10, too few for 8, and the 0xEE fill shows up any
    // byte stored in part.
    EXPECT_THROW(writer.WriteInt64(-1), NotSupportedError);
    EXPECT_EQ(writer.Length(), 6u);
    for (size_t i = 6; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xEE) << "byte " << i;
    writer.WriteUInt32(0x11223344u);  // exactly fits
    EXPECT_EQ(writer.Length(), 10u);
    EXPECT_THROW(writer.WriteByte(0), NotSupportedError);
}

TEST(BinaryReader, ReadsWhatTheWriterWroteAndRefusesToReadPastTheEnd) {
    std::array<uint8_t, 12> buffer{};
    BinaryWriter writer(buffer);
    writer.WriteUInt32(258);
    writer.WriteInt64(-1);
    BinaryReader reader(buffer);
    EXPECT_EQ(reader.ReadUInt32(), 258u);
    EXPECT_EQ(reader.ReadInt64(), -1);
    EXPECT_EQ(reader.Position(), 12u);
    EXPECT_THROW(reader.ReadByte(), EndOfStreamError);

    // Seven bytes hold the first value and three 0xFF bytes of the -1, so four more cannot be read
    // but two can.
    BinaryReader shortReader(std::span<const uint8_t>(buffer.data(), 7));
    EXPECT_EQ(shortReader.ReadUInt32(), 258u);
    EXPECT_THROW(shortReader.ReadUInt32(), EndOfStreamError);
    EXPECT_EQ(shortReader.Position(), 4u) << "a failed read consumes nothing";
    EXPECT_EQ(shortReader.ReadUInt16(), 0xFFFFu);
}

}  // namespace
}  // namespace gamecore
