/*
 * Checks decoding from single bits up to whole frame streams. Raw extraction is held against
 * written-out values and against naive_raw, a bit-by-bit walk; sign, scaling, IEEE types and
 * rounding build on it. The frame tests pass frames through VectorSource to decode_frames, which
 * applies channel, time window, multiplexing and the rule for short payloads. A VectorSource is
 * used up by one decode, so each decode gets a new one. The last tests cover how select_signals
 * and series_keys name and pick definitions, and how MessageIndex looks up a message.
 */
#include "decoding/decoder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/errors.hpp"
#include "value_error_message.hpp"

namespace tolvane {
namespace {

// The defaults give an unsigned, unscaled signal of message 0x100, so a test spells out only what
// it is about. The initializer goes by position and has to follow the field order of
// SignalDefinition.
SignalDefinition signal(std::string name, int start, int length, ByteOrder order, bool is_signed = false,
                        double factor = 1.0, double offset = 0.0, std::uint32_t id = 0x100,
                        std::optional<std::int64_t> mux = std::nullopt, bool is_mux = false) {
    return SignalDefinition{id,    false,     "Msg",  std::move(name), start, length,
                            order, is_signed, factor, offset,          mux,   is_mux};
}

using Bytes = std::vector<std::uint8_t>;

// The walk exactly as the DBC convention states it, one bit at a time.
RawValue naive_raw(const Bytes& data, const SignalDefinition& s) {
    // Starts with no bit set, so the loops only need to add the ones.
    RawValue raw;
    if (s.byte_order == ByteOrder::little) {
        for (int i = 0; i < s.length; ++i) {
            // Little-endian signals start at their lowest bit and climb, so signal bit i is
            // payload bit start_bit + i. data.at throws if the walk leaves the payload.
            const int bit = s.start_bit + i;
            if ((data.at(bit / 8) >> (bit % 8)) & 1) raw.set_bit(i);
        }
        return raw;
    }
    int bit = s.start_bit;
    // Big-endian signals start at their highest bit, so the signal's bits are filled from the top
    // down.
    for (int i = s.length - 1; i >= 0; --i) {
        if ((data.at(bit / 8) >> (bit % 8)) & 1) raw.set_bit(i);
        // Within a byte the walk goes down; from bit 0 of a byte it jumps to bit 7 of the next,
        // which is 15 further on: 8 is followed by 23.
        bit = bit % 8 == 0 ? bit + 15 : bit - 1;
    }
    return raw;
}

// Case d crosses a byte boundary in the middle of both bytes: from bit 3 it takes the low half of
// 0x0A, then the high half of 0xB0, giving 0xAB. The 64-bit cases fill a whole machine word.
TEST(ExtractRawValue, ReadsBothBitOrders) {
    struct Case {
        SignalDefinition s;
        Bytes data;
        std::uint64_t raw;
    } cases[] = {
        {signal("a", 0, 16, ByteOrder::little), {0x34, 0x12}, 0x1234},
        {signal("b", 12, 4, ByteOrder::little), {0x00, 0xA0}, 10},
        {signal("c", 7, 16, ByteOrder::big), {0x12, 0x34}, 0x1234},
        {signal("d", 3, 8, ByteOrder::big), {0x0A, 0xB0}, 0xAB},
        {signal("e", 0, 64, ByteOrder::little), Bytes(8, 0xFF), 18446744073709551615ULL},
        {signal("f", 7, 64, ByteOrder::big), {1, 2, 3, 4, 5, 6, 7, 8}, 0x0102030405060708ULL},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(extract_raw_value(c.data, c.s), RawValue(c.raw)) << c.s.name;
    }
}

// Expected values from Python's struct module, independently of this decoder: for each case
// data = prefix + struct.pack(fmt, x) + suffix and value = struct.unpack(fmt, ...)[0] * factor
// + offset, with fmt '<f'/'>f' (Intel/Motorola float) or '<d'/'>d' (double), printed by repr().
TEST(DecodeValue, ReadsIeeeFloatsAndDoublesInBothByteOrdersThenScales) {
    // Sets the value type on a copy of the definition, as signal() has no parameter for it.
    const auto typed = [](SignalDefinition s, ValueType type) {
        s.value_type = type;
        return s;
    };
    const auto f32 = ValueType::ieee_float;
    const auto f64 = ValueType::ieee_double;
    struct Case {
        SignalDefinition s;
        Bytes data;
        double value;
    } cases[] = {
        // x = -1359.11328125; signed is the float's own sign, not two's complement
        {typed(signal("IntelFloat", 0, 32, ByteOrder::little, true, 1.0, 0.0), f32),
         {0xA0, 0xE3, 0xA9, 0xC4, 0x00, 0x00, 0x00, 0x00},
         -1359.11328125},
        // x = 3.14159
        {typed(signal("MotorolaFloat", 7, 32, ByteOrder::big, false, 0.25, -3.0), f32),
         {0x40, 0x49, 0x0F, 0xD0, 0x00, 0x00, 0x00, 0x00},
         -2.214602470397949},
        // x = -0.0001234 after two bytes
        {typed(signal("IntelFloatAt16", 16, 32, ByteOrder::little, false, 2.0, 1.5), f32),
         {0xAA, 0xBB, 0xEF, 0x64, 0x01, 0xB9, 0x00, 0x00},
         1.499753200012492},
        // x = 1.0e-38 (subnormal) after two bytes
        {typed(signal("MotorolaFloatAt23", 23, 32, ByteOrder::big, false, 1.0, 0.0), f32),
         {0x11, 0x22, 0x00, 0x6C, 0xE3, 0xEE, 0x00, 0x00},
         9.999999350456404e-39},
        // x = -98765.4321
        {typed(signal("IntelDouble", 0, 64, ByteOrder::little, false, 0.5, 10.0), f64),
         {0x8A, 0xB0, 0xE1, 0xE9, 0xD6, 0x1C, 0xF8, 0xC0},
         -49372.71605},
        // x = 6.02214076e23
        {typed(signal("MotorolaDouble", 7, 64, ByteOrder::big, false, 0.001, 0.0), f64),
         {0x44, 0xDF, 0xE1, 0x85, 0xCA, 0x57, 0xC5, 0x17},
         6.02214076e+20},
    };
    // Compares exactly, not within a tolerance: the scaling has to be done in double precision, in
    // the same order as for the expected values.
    for (const Case& c : cases) EXPECT_EQ(decode_value(c.data, c.s), c.value) << c.s.name;

    // struct.pack('<f', float('nan')) and ('>d', float('-inf')): kept as what they are.
    const SignalDefinition nan_float = typed(signal("Nan", 0, 32, ByteOrder::little, false, 2.0, 1.0), f32);
    // NaN is unequal to itself, so it needs isnan. Factor 2 and offset 1 must leave it a NaN.
    EXPECT_TRUE(std::isnan(decode_value(Bytes{0x00, 0x00, 0xC0, 0x7F}, nan_float)));
    const SignalDefinition infinite = typed(signal("Inf", 7, 64, ByteOrder::big), f64);
    // Infinity does compare equal, so its sign is checked along with it.
    EXPECT_EQ(decode_value(Bytes{0xFF, 0xF0, 0, 0, 0, 0, 0, 0}, infinite), -INFINITY);

    try {
        // A type of 32 bits on a 16-bit signal is refused although the payload is long enough, so
        // the error concerns the definition and not the frame.
        decode_value(Bytes(8, 0), typed(signal("Short", 0, 16, ByteOrder::little), f32));
        FAIL();
    } catch (const ValueError& e) {
        EXPECT_STREQ(e.what(), "信号 Msg.Short 是 32 位 IEEE 浮点数，但其长度为 16 位");
    }
}

TEST(ExtractRawValue, FailsOnlyWhenTheWalkLeavesThePayload) {
    EXPECT_THROW(
        {
            try {
                // Sixteen bits from bit 7 need bytes 0 and 1, and only one is given.
                extract_raw_value(Bytes{0x12}, signal("Speed", 7, 16, ByteOrder::big));
            } catch (const ValueError& e) {
                EXPECT_STREQ(e.what(), "报文长度不足，无法解析 Msg.Speed");
                // Throwing again lets the outer EXPECT_THROW see the type, after the text has been
                // compared here.
                throw;
            }
        },
        ValueError);
    // Bits 60 to 67 would be needed, and 8 bytes end at bit 63.
    EXPECT_THROW(extract_raw_value(Bytes(8, 0), signal("x", 60, 8, ByteOrder::little)), ValueError);
    // Motorola bits 7..0 of byte 0 need one byte only.
    EXPECT_EQ(extract_raw_value(Bytes{0x5A}, signal("y", 7, 8, ByteOrder::big)), RawValue(0x5A));
    try {
        // A length of zero has a message of its own, since no payload however long would help.
        extract_raw_value(Bytes(8, 0), signal("Zero", 0, 0, ByteOrder::little));
        FAIL();
    } catch (const ValueError& e) {
        EXPECT_STREQ(e.what(), "信号 Msg.Zero 的长度必须大于 0");
    }
    EXPECT_THROW(extract_raw_value(Bytes(8, 0), signal("neg", -3, 4, ByteOrder::big)), ValueError);
}

// Compares the extractor with the plain walk on signals that nobody would write by hand. The fixed
// seed makes a failure repeatable.
TEST(ExtractRawValue, MatchesTheBitByBitWalkOnRandomSignals) {
    std::mt19937_64 random(20261220);
    for (int round = 0; round < 20000; ++round) {
        // Sizes from 1 to 64 bytes cover classic and CAN FD payloads.
        const std::size_t size = std::uniform_int_distribution<std::size_t>(1, 64)(random);
        Bytes data(size);
        for (auto& byte : data) byte = static_cast<std::uint8_t>(random());
        const int bits = static_cast<int>(size * 8);
        const bool little = random() & 1;
        // Lengths go up to 200 bits, well beyond what one 64-bit word holds, so signals spread
        // over several words are tested too.
        const int length = std::uniform_int_distribution<int>(1, std::min(bits, 200))(random);
        int start;
        if (little) {
            // The start is at most bits - length, so the last bit still lies in the payload.
            start = std::uniform_int_distribution<int>(0, bits - length)(random);
        } else {  // any MSB whose walk stays inside
            const int first = std::uniform_int_distribution<int>(0, bits - length)(random);
            // first counts bits in walking order, where the top bit of each byte comes first. 10
            // is the third bit of byte 1, which is bit 5 there, so start is 8 + 5 = 13.
            start = (first / 8) * 8 + (7 - first % 8);
        }
        const auto s = signal("r", start, length, little ? ByteOrder::little : ByteOrder::big);
        // ASSERT ends the test at the first mismatch, whose start, length and byte order are
        // printed in DBC style.
        ASSERT_EQ(extract_raw_value(data, s), naive_raw(data, s)) << start << "|" << length << (little ? "@1" : "@0");
    }
}

// The sign is applied to the raw bits first, then factor and offset: 0xFF is -1, and -1 * 0.5 - 40
// is -40.5.
TEST(DecodeValue, AppliesSignFactorAndOffset) {
    EXPECT_DOUBLE_EQ(decode_value(Bytes{0xFF}, signal("s", 0, 8, ByteOrder::little, true, 0.5, -40)), -40.5);
    // A signed signal of one bit has only the sign bit, so a set bit is -1, and -1 * 2 + 1 is -1.
    EXPECT_DOUBLE_EQ(decode_value(Bytes{0x01}, signal("b", 0, 1, ByteOrder::little, true, 2.0, 1.0)), -1.0);
    // The largest 64-bit value has no exact double. It becomes 2^64 before it is scaled, and the
    // expected side is computed from that same rounded number.
    EXPECT_EQ(decode_value(Bytes(8, 0xFF), signal("u", 0, 64, ByteOrder::little, false, 2.0, 1.0)),
              1.8446744073709552e19 * 2.0 + 1.0);
    EXPECT_EQ(decode_value(Bytes(8, 0xFF), signal("i", 0, 64, ByteOrder::little, true)), -1.0);
}

TEST(DecodeValue, LongSignalsRoundToTheNearestDouble) {
    Bytes data(16, 0);
    // Byte 12 begins at bit 96, so 0x08 is bit 99.
    data[12] = 0x08;  // bit 99 of a 100-bit signal: 2^99
    data[0] = 0x01;   // plus one: below double precision, rounds back to 2^99
    EXPECT_EQ(decode_value(data, signal("wide", 0, 100, ByteOrder::little)), std::ldexp(1.0, 99));
    // The raw value keeps the low bit that the double had to drop: the last digit is 9, where 2^99
    // ends in 8.
    EXPECT_EQ(extract_raw_value(data, signal("wide", 0, 100, ByteOrder::little)).to_string(),
              "633825300114114700748351602689");
    // signed: all ones over 100 bits is -1
    Bytes ones(16, 0xFF);
    // Only the 100 bits of the signal count; the ones behind them in the payload must not affect
    // the sign.
    EXPECT_EQ(decode_value(ones, signal("neg", 0, 100, ByteOrder::little, true)), -1.0);
    // 2^99 + half an ulp (2^46) is a tie and goes to even; one more low bit tips it up.
    Bytes tie(16, 0);
    tie[12] = 0x08;  // 2^99
    // Doubles at 2^99 are 2^47 apart, so 2^46 is exactly half a step. Byte 5 begins at bit 40, so
    // 0x40 is bit 46.
    tie[5] = 0x40;   // 2^46
    const auto wide = signal("t", 0, 100, ByteOrder::little);
    EXPECT_EQ(decode_value(tie, wide), std::ldexp(1.0, 99));
    tie[0] = 0x01;
    // Rounding has to look at all the lower bits, not just the highest one dropped: a single 1 at
    // bit 0 turns the tie into a step up.
    EXPECT_EQ(decode_value(tie, wide), std::ldexp(1.0, 99) + std::ldexp(1.0, 47));
}

// Feeds a fixed list of frames to decode_frames in the order given, without sorting them.
class VectorSource : public FrameSource {
public:
    explicit VectorSource(std::vector<CanFrame> frames) : frames_(std::move(frames)) {}
    bool next(CanFrame& frame) override {
        // Returns false at the end without touching the caller's frame. The position is not reset,
        // so a second decode would find no frames.
        if (position_ == frames_.size()) return false;
        frame = frames_[position_++];
        return true;
    }

private:
    std::vector<CanFrame> frames_;
    std::size_t position_ = 0;
};

// The channel counts from 0, so the default 0 appears as CAN 1 in messages and series names.
CanFrame frame(double t, std::uint32_t id, Bytes data, int channel = 0) {
    CanFrame f;
    f.timestamp = t;
    f.can_id = id;
    f.data = std::move(data);
    f.channel = channel;
    return f;
}

// A and B share byte 1, and Mode decides which of them a frame holds. C has no multiplex value, so
// both frames give it a sample.
TEST(DecodeFrames, HonoursMultiplexingWithAnUnselectedMultiplexer) {
    const SignalDefinitions all{
        signal("Mode", 0, 4, ByteOrder::little, false, 1, 0, 0x200, std::nullopt, true),
        signal("A", 8, 8, ByteOrder::little, false, 1, 0, 0x200, 1),
        signal("B", 8, 8, ByteOrder::little, false, 1, 0, 0x200, 2),
        signal("C", 16, 8, ByteOrder::little, false, 1, 0, 0x200),
    };
    const SignalDefinitions selected{all[1], all[2], all[3]};
    VectorSource source({frame(1.0, 0x200, {0x01, 10, 20}), frame(2.0, 0x200, {0x02, 11, 21})});
    DecodeOptions options;
    // The only way to Mode, which is not in selected. Without it neither A nor B would get a
    // sample.
    options.definitions = &all;
    const SampleSeries series = decode_frames(source, selected, options);
    ASSERT_EQ(series.size(), 3u);
    // Entries keep the order of the selection, not the order in which samples arrive.
    EXPECT_EQ(series.entries()[0].first, "Msg.A");
    EXPECT_EQ(*series.find("Msg.A"), (std::vector<Sample>{{1.0, 10}}));
    EXPECT_EQ(*series.find("Msg.B"), (std::vector<Sample>{{2.0, 11}}));
    EXPECT_EQ(*series.find("Msg.C"), (std::vector<Sample>{{1.0, 20}, {2.0, 21}}));
}

TEST(DecodeFrames, MultiplexedSignalWithoutMultiplexerStaysEmptyAndLastMultiplexerWins) {
    const SignalDefinitions selected{signal("A", 8, 8, ByteOrder::little, false, 1, 0, 0x200, 1)};
    VectorSource plain({frame(1.0, 0x200, {0x01, 10})});
    // With no multiplexer to say whether A is present, its bytes are not read, and this is no
    // error.
    EXPECT_TRUE(decode_frames(plain, selected).all_empty());

    const SignalDefinitions all{signal("M1", 0, 4, ByteOrder::little, false, 1, 0, 0x200, std::nullopt, true),
                                signal("M2", 4, 4, ByteOrder::little, false, 1, 0, 0x200, std::nullopt, true),
                                selected[0]};
    // In 0x10 the low half M1 is 0 and the high half M2 is 1; 0x01 is the reverse. Only the first
    // frame gives A, so it is M2, the later definition, that decides.
    VectorSource muxed({frame(1.0, 0x200, {0x10, 10}), frame(2.0, 0x200, {0x01, 11})});
    DecodeOptions options;
    options.definitions = &all;
    EXPECT_EQ(*decode_frames(muxed, selected, options).find("Msg.A"), (std::vector<Sample>{{1.0, 10}}));
}

TEST(DecodeFrames, FiltersByChannelAndInclusiveTimeWindow) {
    const SignalDefinitions selected{signal("V", 0, 8, ByteOrder::little)};
    const std::vector<CanFrame> frames{frame(0.5, 0x100, {1}), frame(1.0, 0x100, {2}), frame(1.5, 0x100, {3}, 1),
                                       frame(2.0, 0x100, {4}), frame(2.5, 0x100, {5}), frame(1.2, 0x101, {6})};
    DecodeOptions window;
    window.time_start = 1.0;
    window.time_end = 2.0;
    VectorSource a(frames);
    EXPECT_EQ(*decode_frames(a, selected, window).find("Msg.V"), (std::vector<Sample>{{1.0, 2}, {1.5, 3}, {2.0, 4}}));
    DecodeOptions channel;
    // Set without a time window: an option that is left unset filters nothing.
    channel.channel = 1;
    VectorSource b(frames);
    EXPECT_EQ(*decode_frames(b, selected, channel).find("Msg.V"), (std::vector<Sample>{{1.5, 3}}));
}

// Without skip_short_frames one short frame ends the decode, even after a good one. The message
// names the first selected signal that does not fit, with the frame's time, channel, id, actual
// length and needed length.
TEST(DecodeFrames, ShortFrameFailsTheWholeDecodeNamingTheFrame) {
    const SignalDefinitions selected{signal("V", 0, 16, ByteOrder::little), signal("W", 7, 8, ByteOrder::big)};
    struct Case {
        CanFrame short_frame;
        std::string message;
    } cases[] = {
        {frame(0.25, 0x100, {1}, 1),
         "报文长度不足，无法解析 Msg.V：0.25 秒 CAN 2 上的报文 0x100 只有 1 字节，需要 2 字节"},
        {frame(3, 0x100, {}, 0), "报文长度不足，无法解析 Msg.V：3 秒 CAN 1 上的报文 0x100 只有 0 字节，需要 2 字节"},
    };
    for (const Case& c : cases) {
        // The good frame at 0.1 s comes first, which shows that the message describes the frame
        // that failed and not the first one.
        VectorSource source({frame(0.1, 0x100, {1, 2}), c.short_frame});
        EXPECT_EQ(test::value_error_message([&] { decode_frames(source, selected); }), c.message);
    }
    // The multiplexer too: its message's frame is named.
    const SignalDefinitions muxed{signal("Mode", 16, 8, ByteOrder::little, false, 1, 0, 0x1FFFFFFF, std::nullopt, true),
                                  signal("A", 0, 8, ByteOrder::little, false, 1, 0, 0x1FFFFFFF, 1)};
    // Two bytes are enough for A but not for Mode, whose bits 16 to 23 need a third. The largest
    // 29-bit id also shows the x that marks extended ids.
    CanFrame extended = frame(1.5, 0x1FFFFFFF, {1, 2});
    extended.is_extended = true;
    SignalDefinitions extended_muxed = muxed;
    // The frame is extended and the identifier kind is part of the match, so standard definitions
    // would not apply to it.
    for (SignalDefinition& definition : extended_muxed) definition.is_extended = true;
    VectorSource source({extended});
    EXPECT_EQ(test::value_error_message([&] { decode_frames(source, extended_muxed); }),
              "报文长度不足，无法解析 Msg.Mode：1.5 秒 CAN 1 上的报文 0x1FFFFFFFx 只有 2 字节，需要 3 字节");
}

// Left out instead, each frame is counted for each signal it is too short for; a frame too
// short for the multiplexer is left out for the multiplexed signals only.
TEST(DecodeFrames, ShortFramesLeftOutAreCountedPerSignal) {
    const SignalDefinitions all{signal("Mode", 16, 4, ByteOrder::little, false, 1, 0, 0x100, std::nullopt, true),
                                signal("V", 0, 16, ByteOrder::little), signal("W", 7, 8, ByteOrder::big),
                                signal("M", 8, 8, ByteOrder::little, false, 1, 0, 0x100, 1)};
    const SignalDefinitions selected{all[1], all[2], all[3]};
    // At 0.1 s byte 2 gives Mode 1, so M reads byte 1. At 0.2 s only W fits, at 0.3 s nothing
    // does, and at 0.4 s V and W fit but Mode does not.
    VectorSource source(
        {frame(0.1, 0x100, {1, 2, 1}), frame(0.2, 0x100, {5}), frame(0.3, 0x100, {}), frame(0.4, 0x100, {3, 4})});
    DecodeOptions options;
    options.definitions = &all;
    options.skip_short_frames = true;
    const SampleSeries series = decode_frames(source, selected, options);
    // Two bytes, low byte first: {1, 2} is 0x0201 and {3, 4} is 0x0403.
    EXPECT_EQ(series.entries()[0].second, (std::vector<Sample>{{0.1, 0x0201}, {0.4, 0x0403}}));
    EXPECT_EQ(series.entries()[1].second, (std::vector<Sample>{{0.1, 1}, {0.2, 5}, {0.4, 3}}));
    EXPECT_EQ(series.entries()[2].second, (std::vector<Sample>{{0.1, 2}}));
    EXPECT_EQ(series.left_out(0), 2u);  // 0.2 and 0.3
    EXPECT_EQ(series.left_out(1), 1u);  // 0.3
    EXPECT_EQ(series.left_out(2), 3u);  // 0.2, 0.3 and 0.4 have no multiplexer
    EXPECT_TRUE(series.any_left_out());
}

// Each frame's channel picks its definitions: CAN 1 (index 0) has a file of its own, where
// 0x100 is another message; the file for every channel serves the others, channels beyond
// CAN 8 and frames without a channel included. A definition chosen for one channel from the
// file for every channel decodes that channel only.
TEST(DecodeFrames, EachChannelDecodesWithTheDefinitionsOfItsFile) {
    // Its channel stays unset, which makes it a definition for every channel without a file of its
    // own.
    SignalDefinition every = signal("Shared", 0, 8, ByteOrder::little);
    SignalDefinition own = signal("Own", 8, 8, ByteOrder::little);
    own.channel = 0;
    SignalDefinition own_mux = signal("Mode", 0, 4, ByteOrder::little, false, 1, 0, 0x100, std::nullopt, true);
    own_mux.channel = 0;
    SignalDefinition own_muxed = signal("Muxed", 8, 8, ByteOrder::little, false, 1, 0, 0x100, 2);
    own_muxed.channel = 0;
    const SignalDefinitions all{every, own, own_mux, own_muxed};
    // Byte 0 is what Shared reads and byte 1 what Own reads; their values differ in each frame, so
    // a mix-up of definitions shows in the samples.
    CanFrame without_channel = frame(0.5, 0x100, {5, 55});
    without_channel.channel.reset();
    const std::vector<CanFrame> frames{frame(0.1, 0x100, {1, 11}, 0), frame(0.2, 0x100, {2, 22}, 1),
                                       frame(0.3, 0x100, {3, 33}, 2), frame(0.4, 0x100, {4, 44}, 9), without_channel};
    DecodeOptions options;
    options.definitions = &all;

    SignalDefinition every_on_channel_3 = every;
    // The same definition bound to CAN 3, so the frame at 0.3 s counts for both this and the
    // unbound one.
    every_on_channel_3.channel = 2;
    VectorSource source(frames);
    const SampleSeries series = decode_frames(source, {every, own, own_muxed, every_on_channel_3}, options);
    ASSERT_EQ(series.size(), 4u);
    EXPECT_EQ(series.entries()[0].first, "Msg.Shared");
    // The frame at 0.1 s is absent: on CAN 1 its own file replaces the shared one, even for an id
    // that both define.
    EXPECT_EQ(series.entries()[0].second, (std::vector<Sample>{{0.2, 2}, {0.3, 3}, {0.4, 4}, {0.5, 5}}));
    EXPECT_EQ(series.entries()[1].first, "CAN 1: Msg.Own");
    EXPECT_EQ(series.entries()[1].second, (std::vector<Sample>{{0.1, 11}}));
    // The multiplexer of CAN 1's own file: Mode = 1, not 2.
    EXPECT_TRUE(series.entries()[2].second.empty());
    EXPECT_EQ(series.entries()[3].first, "CAN 3: Msg.Shared");
    EXPECT_EQ(series.entries()[3].second, (std::vector<Sample>{{0.3, 3}}));

    // Selection: a name on every channel whose file has it; "N:" on one channel.
    EXPECT_EQ(select_signals(all, {"Muxed"}), (SignalDefinitions{own_muxed}));
    // The request gives back a copy of the shared definition with its channel set, not the unbound
    // definition.
    EXPECT_EQ(select_signals(all, {"3:Shared"}), (SignalDefinitions{every_on_channel_3}));
    // A series name and the short form with a channel number mean the same definition, which is
    // taken once.
    EXPECT_EQ(select_signals(all, {"CAN 1: Msg.Own", "1:Own"}), (SignalDefinitions{own}));
    // CAN 1 has a file of its own without Shared, so the shared file does not serve as a fallback
    // there.
    EXPECT_EQ(test::value_error_message([&] { select_signals(all, {"1:Shared"}); }),
              "未找到信号 1:Shared，请使用 --list-signals 查看可选名称");
}

// Definitions that share "Message.Signal" get a list each, named apart by the identifier
// (standard and extended 0x100 are two messages), then by the start bit.
TEST(DecodeFrames, DefinitionsSharingAKeyGetAListEach) {
    auto standard = signal("V", 0, 8, ByteOrder::little);
    auto extended = standard;
    extended.is_extended = true;
    // The two definitions read different bytes, so a frame decoded with the wrong one would show:
    // 7 comes from byte 0 and 2 from byte 1.
    extended.start_bit = 8;
    CanFrame ext = frame(2.0, 0x100, {1, 2});
    ext.is_extended = true;
    VectorSource source({frame(1.0, 0x100, {7, 8}), ext});
    const SampleSeries series = decode_frames(source, {standard, extended});
    ASSERT_EQ(series.size(), 2u);
    EXPECT_EQ(*series.find("Msg (0x100).V"), (std::vector<Sample>{{1.0, 7}}));
    EXPECT_EQ(*series.find("Msg (0x100x).V"), (std::vector<Sample>{{2.0, 2}}));

    // Two messages "Dup" (256 and 416) with a "Speed" each, and one message with two
    // signals "Speed": one trace per definition, one sample per frame each.
    SignalDefinitions all{signal("Speed", 0, 8, ByteOrder::little, false, 1, 0, 256),
                          signal("Speed", 0, 8, ByteOrder::little, false, 1, 0, 416),
                          signal("Speed", 8, 8, ByteOrder::little, false, 1, 0, 416),
                          signal("Other", 0, 8, ByteOrder::little)};
    // With one name for all messages, "Dup.Speed" fits three definitions in two messages.
    for (SignalDefinition& definition : all) definition.message_name = "Dup";
    DecodeOptions options;
    options.definitions = &all;
    // The frame of 416 holds 0 and 9 in its two bytes, one for each Speed, so it gives a sample to
    // both.
    VectorSource dup({frame(1.0, 256, {80}), frame(1.5, 416, {0, 9}), frame(2.0, 256, {81})});
    const SampleSeries dups = decode_frames(dup, select_signals(all, {"Dup.Speed"}), options);
    ASSERT_EQ(dups.size(), 3u);
    // The identifier alone tells this one apart. The two in 0x1A0 share theirs, so only they get
    // the start bit as well.
    EXPECT_EQ(dups.entries()[0].first, "Dup (0x100).Speed");
    EXPECT_EQ(dups.entries()[0].second, (std::vector<Sample>{{1.0, 80}, {2.0, 81}}));
    EXPECT_EQ(dups.entries()[1].first, "Dup (0x1A0).Speed (bit 0)");
    EXPECT_EQ(dups.entries()[1].second, (std::vector<Sample>{{1.5, 0}}));
    EXPECT_EQ(dups.entries()[2].first, "Dup (0x1A0).Speed (bit 8)");
    EXPECT_EQ(dups.entries()[2].second, (std::vector<Sample>{{1.5, 9}}));

    // One of them by its name; alone it keeps the name it has among all definitions.
    EXPECT_EQ(select_signals(all, {"Dup (0x1A0).Speed (bit 8)"}), (SignalDefinitions{all[2]}));
    // The name depends on the definitions it is judged among: within all it needs the identifier,
    // alone the plain key is enough.
    EXPECT_EQ(series_keys({all[0]}, &all), (std::vector<std::string>{"Dup (0x100).Speed"}));
    EXPECT_EQ(series_keys({all[0]}), (std::vector<std::string>{"Dup.Speed"}));
}

TEST(SelectSignals, MatchesNamesAndKeysOnceEach) {
    SignalDefinition a = signal("Speed", 0, 8, ByteOrder::little);
    a.message_name = "EngineData";
    SignalDefinition b = signal("Speed", 8, 8, ByteOrder::little);
    b.message_name = "Brake";
    const SignalDefinitions all{a, b, signal("Other", 0, 8, ByteOrder::little)};
    // "Speed" already takes both signals, so the full key adds nothing, and the result has no
    // duplicate.
    EXPECT_EQ(select_signals(all, {"Speed", "EngineData.Speed"}), (SignalDefinitions{a, b}));
    EXPECT_EQ(select_signals(all, {"Brake.Speed"}), (SignalDefinitions{b}));

    // A NaN factor makes a record unequal to itself; requesting it twice still takes it once.
    SignalDefinition odd = signal("Odd", 0, 8, ByteOrder::little, false, std::nan(""));
    // A comparison by value can't recognise these two as one, since NaN differs from NaN.
    // Selection must therefore also know which record it has taken, or three requests would add
    // them again.
    const SignalDefinitions with_nan{odd, odd};
    const SignalDefinitions taken = select_signals(with_nan, {"Odd", "Msg.Odd", "Odd"});
    EXPECT_EQ(taken.size(), 2u);  // the two records are distinct, each taken once
    try {
        // Names are case-sensitive, so "speed" does not find Speed.
        select_signals(all, {"speed"});
        FAIL();
    } catch (const ValueError& e) {
        EXPECT_STREQ(e.what(), "未找到信号 speed，请使用 --list-signals 查看可选名称");
    }
}

// Within one request matches come in the order of the definitions; between requests, the earlier
// request comes first.
TEST(SelectSignals, OneRequestTakesEveryMatchInDefinitionOrder) {
    // "A.B" is the name of one signal and the key of another: both, in file order.
    SignalDefinition named = signal("A.B", 0, 8, ByteOrder::little);
    named.message_name = "X";
    SignalDefinition keyed = signal("B", 8, 8, ByteOrder::little);
    keyed.message_name = "A";
    SignalDefinition other = signal("C", 16, 8, ByteOrder::little);
    other.message_name = "A";
    EXPECT_EQ(select_signals({named, other, keyed}, {"A.B"}), (SignalDefinitions{named, keyed}));
    EXPECT_EQ(select_signals({keyed, other, named}, {"A.B"}), (SignalDefinitions{keyed, named}));
    // C is asked for first and so leads, then "A.B" adds keyed and named. "B" and "A.C" match only
    // signals that are already taken.
    EXPECT_EQ(select_signals({keyed, other, named}, {"C", "A.B", "B", "A.C"}),
              (SignalDefinitions{other, keyed, named}));
    // A record written twice in the file is one signal.
    EXPECT_EQ(select_signals({other, keyed, other}, {"C", "A.C"}), (SignalDefinitions{other}));
}

}  // namespace
}  // namespace tolvane

namespace tolvane {
namespace {

// The frame lookup must give what the map of selected messages holds, for every identity.
TEST(MessageIndex, FindsWhatTheMapHoldsAndNothingElse) {
    // A fixed seed, so that a failing id comes up again in the next run.
    std::mt19937 random(31);
    for (const std::size_t count : {0u, 1u, 7u, 40u, 1000u}) {
        std::unordered_map<MessageIdentity, int, MessageIdentityHash> map;
        // Loops on the size and not on a counter, since an identity drawn twice adds no entry. A
        // count of 0 leaves the map empty, and each lookup must then give null.
        while (map.size() < count) {
            // Few distinct identifiers, so that standard and extended twins and neighbours occur.
            const std::uint32_t id = random() % 3 == 0 ? random() % 64 : random();
            map.emplace(MessageIdentity{id, random() % 2 == 1}, static_cast<int>(map.size()));
        }
        // Built once the map is complete: the lookups below expect pointers to the map's own
        // values, so the map must outlive the index.
        const MessageIndex<int> index(map);
        for (const auto& [identity, value] : map) {
            const int* found = index.find(identity.message_id, identity.is_extended);
            ASSERT_NE(found, nullptr) << count;
            // Compares addresses, which shows that the index points into the map and holds no
            // copy.
            EXPECT_EQ(found, &value) << count;
        }
        for (int probe = 0; probe < 20000; ++probe) {
            // Half of the probes come from 0 to 127, twice the range of the small ids in the map,
            // so there are many hits as well as near misses. The rest are mostly ids that the map
            // does not hold.
            const MessageIdentity identity{static_cast<std::uint32_t>(probe % 2 ? random() % 128 : random()),
                                           random() % 2 == 1};
            const auto it = map.find(identity);
            // The map is the judge for hits and misses alike: a missing identity must give null
            // and not a neighbour's value.
            EXPECT_EQ(index.find(identity.message_id, identity.is_extended), it == map.end() ? nullptr : &it->second)
                << count << " " << identity.message_id << " " << identity.is_extended;
        }
    }
}

}  // namespace
}  // namespace tolvane
