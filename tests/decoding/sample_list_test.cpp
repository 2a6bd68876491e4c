/*
 * Checks a chunked sample container against a plain vector holding the same samples, and then a
 * keyed collection of such containers. The vector from numbered() is the reference: lists are
 * filled from it by push_back or append and compared with it through iteration, indexing, chunks
 * and equality. Two tests run over kSizes, because a sample is easiest to lose or double where one
 * chunk ends and the next begins. The last test covers key order and appending one series to
 * another.
 */
#include <gtest/gtest.h>

#include <vector>

#include "decoding/sample_series.hpp"

namespace tolvane {
namespace {

// Sample i is {from + i, i * 0.5}, so numbered(3, 10.0) gives {10, 0}, {11, 0.5}, {12, 1}. The
// samples differ from one another, so a swapped, lost or repeated one shows up in a comparison.
std::vector<Sample> numbered(std::size_t count, double from = 0.0) {
    std::vector<Sample> samples;
    for (std::size_t i = 0; i < count; ++i)
        samples.push_back({from + static_cast<double>(i), static_cast<double>(i) * 0.5});
    return samples;
}

// Sizes around the chunk boundaries: the first chunk, the doubling steps and the largest chunk.
const std::vector<std::size_t> kSizes{0,
                                      1,
                                      SampleList::kFirstChunk - 1,
                                      SampleList::kFirstChunk,
                                      SampleList::kFirstChunk + 1,
                                      3 * SampleList::kFirstChunk + 7,
                                      3 * SampleList::kLargestChunk + 5};

TEST(SampleList, KeepsEverySampleInOrderAcrossChunks) {
    for (const std::size_t size : kSizes) {
        SCOPED_TRACE(size);
        const std::vector<Sample> expected = numbered(size);
        SampleList pushed;
        for (const Sample& sample : expected) pushed.push_back(sample);
        SampleList appended;
        appended.append(std::span<const Sample>(expected));

        for (const SampleList* list : {&pushed, &appended}) {
            EXPECT_EQ(list->size(), size);
            EXPECT_EQ(list->empty(), size == 0);
            EXPECT_TRUE(*list == expected);
            EXPECT_EQ(std::vector<Sample>(list->begin(), list->end()), expected);
            // The chunk sizes must add up to size() and no chunk may be empty, so a list of size 0
            // has to yield no chunks.
            std::size_t in_chunks = 0;
            for (const auto chunk : list->chunks()) {
                EXPECT_FALSE(chunk.empty());
                EXPECT_LE(chunk.size(), SampleList::kLargestChunk);
                in_chunks += chunk.size();
            }
            EXPECT_EQ(in_chunks, size);
            // At size 0 the reference vector has no first or last element, and asking for one
            // would be undefined behaviour.
            if (size) {
                EXPECT_EQ(list->front(), expected.front());
                EXPECT_EQ(list->back(), expected.back());
                EXPECT_EQ((*list)[size / 2], expected[size / 2]);
            }
        }
        EXPECT_EQ(pushed, appended);
    }
}

// The address is taken before 5 * kLargestChunk more samples arrive, so growth has to add storage
// without moving what is already stored, as a plain vector would.
TEST(SampleList, SamplesStayInPlaceWhileTheListGrows) {
    SampleList list;
    list.push_back({1.0, 2.0});
    const Sample* first = &list.front();
    for (const Sample& sample : numbered(5 * SampleList::kLargestChunk)) list.push_back(sample);
    EXPECT_EQ(&list.front(), first);
    EXPECT_EQ(*first, (Sample{1.0, 2.0}));
}

TEST(SampleList, AppendsAnotherListCopiesAndCompares) {
    for (const std::size_t a : kSizes) {
        for (const std::size_t b : {std::size_t{0}, std::size_t{1}, std::size_t{200}}) {
            SCOPED_TRACE(testing::Message() << a << " + " << b);
            std::vector<Sample> expected = numbered(a);
            const std::vector<Sample> tail = numbered(b, 1e6);
            SampleList list, later;
            list.append(std::span<const Sample>(expected));
            later.append(std::span<const Sample>(tail));
            list.append(later);
            expected.insert(expected.end(), tail.begin(), tail.end());
            EXPECT_TRUE(list == expected);

            const SampleList copy = list;
            EXPECT_EQ(copy, list);
            // Starts with a sample of its own, so an assignment that kept old content would be
            // noticed.
            SampleList assigned{{9.0, 9.0}};
            assigned = copy;
            EXPECT_EQ(assigned, list);
            if (!expected.empty()) {
                // The length stays the same and one value changes, so equality must compare
                // samples up to the last one.
                expected.back().value += 1;
                EXPECT_FALSE(list == expected);
            }
        }
    }
    EXPECT_FALSE((SampleList{{1, 2}}) == (SampleList{{1, 2}, {3, 4}}));
}

TEST(SampleSeries, EmptyCopyAndAppendKeepKeysInOrder) {
    SampleSeries series;
    // "B.x" is added before "A.y" so that insertion order and alphabetical order differ.
    series.at(series.add_key("B.x")).push_back({1, 1});
    series.add_key("A.y");
    SampleSeries later = series.empty_copy();
    ASSERT_EQ(later.size(), 2u);
    EXPECT_EQ(later.entries()[0].first, "B.x");
    EXPECT_EQ(later.entries()[1].first, "A.y");
    EXPECT_TRUE(later.all_empty());
    // Index 1 is "A.y". After the append it has this sample, while "B.x" gains nothing and keeps
    // its own.
    later.at(1).push_back({2, 2});
    series.append(later);
    EXPECT_TRUE(*series.find("B.x") == (std::vector<Sample>{{1, 1}}));
    EXPECT_TRUE(*series.find("A.y") == (std::vector<Sample>{{2, 2}}));
}

}  // namespace
}  // namespace tolvane
