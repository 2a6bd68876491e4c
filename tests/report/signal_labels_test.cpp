/*
 * Pins down how signal keys become the short labels a report shows. A single name is shortened by
 * compact_signal_label, and display_signal_labels does the same for a whole SampleSeries, where a
 * label depends on the other keys beside it. The second group of tests therefore builds its input
 * with the series helper and compares the full key-to-label result, so an extra or absent entry
 * fails as well.
 */
#include "report/signal_labels.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tolvane {
namespace {

// A key whose flag is false is still added but keeps an empty sample list, which is how a signal
// that was selected and never seen looks.
SampleSeries series(const std::vector<std::pair<std::string, bool>>& keys) {
    SampleSeries samples;
    for (const auto& [key, with_samples] : keys) {
        const auto position = samples.add_key(key);
        if (with_samples) samples.at(position).push_back({0.0, 1.0});
    }
    return samples;
}

// Fixed names win over prefix stripping, and matching is case-sensitive. One prefix is removed,
// and only at the start: VDC_VIU_X keeps VIU_X, and VDC_ alone leaves an empty label.
TEST(CompactSignalLabel, FixedLabelsAndPrefixes) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"VDC_PercentInstantneousPower", "Power (%)"},
        {"VIU_DrvrSeatBeltIndcrReq", "Driver belt"},
        {"VIU_PassSeatBeltIndcrReq", "Passenger belt"},
        {"vdc_PercentInstantneousPower", "vdc_PercentInstantneousPower"},
        {"VDC_Speed", "Speed"},
        {"VIU_Door", "Door"},
        {"vdc_Speed", "vdc_Speed"},
        {"VDC_VIU_X", "VIU_X"},
        {"Speed_VDC_", "Speed_VDC_"},
        {"VDC_", ""},
        {"Speed", "Speed"},
        {"", ""},
    };
    for (const auto& [name, label] : cases) EXPECT_EQ(compact_signal_label(name), label) << name;
}

// A.VDC_Speed and B.Speed both shorten to Speed, so both fall back to their full keys.
// M.N.VIU_Door shows that the name begins after the last dot.
TEST(DisplaySignalLabels, ShortLabelsWhereUniqueFullKeysWhereShared) {
    const SignalLabels labels = display_signal_labels(series({{"A.VDC_Speed", true},
                                                              {"B.Speed", true},
                                                              {"C.VDC_PercentInstantneousPower", true},
                                                              {"NoDot", true},
                                                              {"M.N.VIU_Door", true}}));
    const SignalLabels expected{{"A.VDC_Speed", "A.VDC_Speed"},
                                {"B.Speed", "B.Speed"},
                                {"C.VDC_PercentInstantneousPower", "Power (%)"},
                                {"NoDot", "NoDot"},
                                {"M.N.VIU_Door", "Door"}};
    EXPECT_EQ(labels, expected);
}

TEST(DisplaySignalLabels, AloneTheShortLabelShows) {
    EXPECT_EQ(display_signal_labels(series({{"A.VDC_Speed", true}})), (SignalLabels{{"A.VDC_Speed", "Speed"}}));
}

TEST(DisplaySignalLabels, KeysWithoutSamplesCountAndAreListed) {
    // B.Speed has no samples, yet it still makes Speed ambiguous for A.Speed.
    const SignalLabels labels = display_signal_labels(series({{"A.Speed", true}, {"B.Speed", false}}));
    EXPECT_EQ(labels, (SignalLabels{{"A.Speed", "A.Speed"}, {"B.Speed", "B.Speed"}}));
}

TEST(DisplaySignalLabels, LabelsStayUnescaped) {
    EXPECT_EQ(display_signal_labels(series({{"M.a<b", true}})), (SignalLabels{{"M.a<b", "a<b"}}));
}

// Signals of more than one channel's file carry the channel; of one file, they do not.
TEST(DisplaySignalLabels, ChannelsShowWhenSignalsComeFromSeveralChannelsFiles) {
    EXPECT_EQ(display_signal_labels(series({{"CAN 2: Engine.Speed", true}, {"CAN 2: Engine.Temp", true}})),
              (SignalLabels{{"CAN 2: Engine.Speed", "Speed"}, {"CAN 2: Engine.Temp", "Temp"}}));
    // The channel alone tells the two Speed signals apart. The two Temp signals share CAN 2, so
    // they also need their message name, while Gear.Position has no channel to show.
    EXPECT_EQ(display_signal_labels(series({{"CAN 1: Brake.Speed", true},
                                            {"CAN 2: Engine.Speed", true},
                                            {"CAN 2: Engine.Temp", true},
                                            {"CAN 2: Body.Temp", true},
                                            {"Gear.Position", true}})),
              (SignalLabels{{"CAN 1: Brake.Speed", "CAN 1 · Speed"},
                            {"CAN 2: Engine.Speed", "CAN 2 · Speed"},
                            {"CAN 2: Engine.Temp", "CAN 2 · Engine.Temp"},
                            {"CAN 2: Body.Temp", "CAN 2 · Body.Temp"},
                            {"Gear.Position", "Position"}}));
    // Only the exact prefix counts.
    EXPECT_EQ(display_signal_labels(series({{"CAN x: M.A", true}, {"CAN 3:M.B", true}})),
              (SignalLabels{{"CAN x: M.A", "A"}, {"CAN 3:M.B", "B"}}));
}

}  // namespace
}  // namespace tolvane
