// Run-length (PackBits) rows: decoding by each row's table entry, wide mixed
// rows against a byte-at-a-time reading (whole and one row at a time), the
// load-time check, encoding and truncated data.
#include "layered_image/LayeredImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>

namespace {

// One packed row read a byte at a time by the format's rules: `width` bytes
// (zero past what the row yields) and how many it yields, at most `width`.
std::pair<std::vector<std::uint8_t>, std::size_t> byteAtATime(const std::vector<std::uint8_t>& row, std::size_t width)
{
    std::vector<std::uint8_t> out(width, 0);
    std::size_t i = 0, made = 0;
    while (i < row.size() && made < width) {
        const int n = std::int8_t(row[i++]);
        if (n >= 0) {
            for (int k = 0; k <= n && i < row.size(); ++k, ++i)
                if (made < width)
                    out[made++] = row[i];
        } else if (n != -128 && i < row.size()) {
            for (int k = 0; k < 1 - n && made < width; ++k)
                out[made++] = row[i];
            ++i;
        }
    }
    return {out, made};
}

// The decoding tests run on both decoders: with byte shuffles (where the
// processor has them) and the plain one every processor can take.
class PackBitsDecoders : public testing::TestWithParam<bool> {
protected:
    void SetUp() override { was_ = vl2::packBitsUseShuffles(GetParam()); }
    void TearDown() override { vl2::packBitsUseShuffles(was_); }

private:
    bool was_ = true;
};

INSTANTIATE_TEST_SUITE_P(PackBits, PackBitsDecoders, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Shuffles" : "Plain"; });

}  // namespace

// Each row is decoded from its own table entry: -128 is skipped, what a row
// yields past the width is dropped, and a short row is reported.
TEST_P(PackBitsDecoders, RowsDecodeByTheirTableEntries)
{
    struct Case {
        const char* what;
        std::size_t width, tableRows, rows;
        std::vector<std::uint8_t> data;  // table, then the packed rows
        std::vector<std::uint8_t> expect;
        bool ok;
    };
    const Case cases[] = {
        {"rows padded with -128", 3, 2, 2, {0, 3, 0, 5, 0xfe, 7, 0x80, 0x80, 0x02, 1, 2, 3}, {7, 7, 7, 1, 2, 3}, true},
        {"-128 between runs is no run", 3, 1, 1, {0, 5, 0xff, 5, 0x80, 0x00, 6}, {5, 5, 6}, true},
        {"a run past the width is cut at the row's end", 2, 2, 2, {0, 2, 0, 3, 0xfc, 9, 0x01, 1, 2}, {9, 9, 1, 2}, true},
        {"a literal past the width is cut at the row's end", 2, 2, 2, {0, 5, 0, 2, 0x03, 1, 2, 3, 4, 0xff, 8},
         {1, 2, 8, 8}, true},
        {"a short row is zero-filled and the next row still decodes", 3, 2, 2, {0, 2, 0, 2, 0x00, 5, 0xfe, 6},
         {5, 0, 0, 6, 6, 6}, false},
        {"an empty row", 2, 2, 2, {0, 0, 0, 2, 0xff, 4}, {0, 0, 4, 4}, false},
        {"more table rows than decoded (merged image)", 1, 3, 2, {0, 2, 0, 2, 0, 2, 0x00, 1, 0x00, 2, 0x00, 3},
         {1, 2}, true},
        {"table entries reaching past the data", 1, 2, 1, {0, 2, 0, 9, 0x00, 1, 0x00, 2}, {0}, false},
        {"table longer than the data", 1, 3, 1, {0, 2, 0}, {0}, false},
        {"runs and one-byte literals that fill the row", 7, 1, 1, {0, 6, 0xfe, 7, 0x00, 1, 0xfe, 2},
         {7, 7, 7, 1, 2, 2, 2}, true},
        {"runs and one-byte literals one short", 8, 1, 1, {0, 6, 0xfe, 7, 0x00, 1, 0xfe, 2},
         {7, 7, 7, 1, 2, 2, 2, 0}, false},
        {"an even row whose literal bytes look like runs", 6, 1, 1, {0, 6, 0x02, 0x81, 0x81, 0x81, 0xff, 3},
         {0x81, 0x81, 0x81, 3, 3, 0}, false},
        {"-128 in a header's place in an even row yields nothing", 4, 1, 1, {0, 4, 0xfe, 5, 0x80, 0x80},
         {5, 5, 5, 0}, false},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> out;
        EXPECT_EQ(vl2::packBitsDecode(c.data.data(), c.data.size(), c.tableRows, c.width, c.rows, out), c.ok)
            << c.what;
        EXPECT_EQ(out, c.expect) << c.what;
        EXPECT_EQ(vl2::packBitsRows(c.data.data(), c.data.size(), c.tableRows, c.width, c.rows, nullptr), c.ok)
            << c.what;
    }
}

TEST_P(PackBitsDecoders, WideRowsOfMixedRunsAndLiteralsDecodeByteForByte)
{
    // Rows wide enough for the decoder's fixed-size stores, packed with
    // literals and runs of every length, -128 padding, rows that overrun
    // their width and rows that end short or mid-literal; checked against
    // a byte-at-a-time reading of the same rules.
    std::mt19937 rng(11);
    for (int trial = 0; trial < 40; ++trial) {
        const std::size_t width = 16 + rng() % 400, rows = 1 + rng() % 6;
        std::vector<std::vector<std::uint8_t>> packed(rows);
        std::vector<std::uint8_t> expect(width * rows, 0);
        bool complete = true;
        for (std::size_t r = 0; r < rows; ++r) {
            std::vector<std::uint8_t>& row = packed[r];
            // Aim at a little less, exactly, or more than the width.
            const std::size_t target = width - 4 + rng() % 9;
            std::size_t produced = 0;
            while (produced < target) {
                const unsigned kind = rng() % 8;
                if (kind == 0) {
                    row.push_back(0x80);
                } else if (kind < 4) {
                    const std::size_t n = 2 + rng() % (kind == 1 ? 100 : 6);  // a run of n
                    const std::uint8_t v = std::uint8_t(rng());
                    row.push_back(std::uint8_t(std::int8_t(1 - int(n))));
                    row.push_back(v);
                    for (std::size_t k = 0; k < n; ++k, ++produced)
                        if (produced < width)
                            expect[r * width + produced] = v;
                } else {
                    const std::size_t n = 1 + rng() % (kind == 4 ? 100 : 5);
                    row.push_back(std::uint8_t(n - 1));
                    for (std::size_t k = 0; k < n; ++k, ++produced) {
                        row.push_back(std::uint8_t(rng()));
                        if (produced < width)
                            expect[r * width + produced] = row.back();
                    }
                }
            }
            if (rng() % 4 == 0 && row.size() > 3) {
                // Cut the row's bytes: what the kept headers promise past
                // them is not there, so the row ends where the bytes do.
                const std::size_t keep = row.size() - 1 - rng() % 3;
                row.resize(keep);
                const auto redo = byteAtATime(row, width);
                std::copy(redo.first.begin(), redo.first.end(), expect.begin() + std::ptrdiff_t(r * width));
                produced = redo.second;
            }
            complete = complete && produced >= width;
        }
        std::vector<std::uint8_t> data;
        for (const auto& row : packed) {
            data.push_back(std::uint8_t(row.size() >> 8));
            data.push_back(std::uint8_t(row.size()));
        }
        for (const auto& row : packed)
            data.insert(data.end(), row.begin(), row.end());
        std::vector<std::uint8_t> out;
        EXPECT_EQ(vl2::packBitsDecode(data.data(), data.size(), rows, width, rows, out), complete) << trial;
        EXPECT_EQ(out, expect) << trial;
        EXPECT_EQ(vl2::packBitsRows(data.data(), data.size(), rows, width, rows, nullptr), complete) << trial;
        // One row at a time, some skipped, then back to the first: the same
        // rows; with the data cut inside its table, every row reads as zero.
        const auto rowIs = [&](const std::uint8_t* got, std::size_t r) {
            return std::equal(got, got + width, expect.begin() + std::ptrdiff_t(r * width));
        };
        vl2::PackBitsRowReader reader(data.data(), data.size(), rows, width);
        for (std::size_t r = std::size_t(trial) % 2; r < rows; r += 1 + (r + std::size_t(trial)) % 2)
            EXPECT_TRUE(rowIs(reader.row(r), r)) << trial << " row " << r;
        EXPECT_TRUE(rowIs(reader.row(0), 0)) << trial;
        vl2::PackBitsRowReader cut(data.data(), 2 * rows - 1, rows, width);
        const std::uint8_t* last = cut.row(rows - 1);
        EXPECT_TRUE(std::all_of(last, last + width, [](std::uint8_t v) { return v == 0; })) << trial;
    }
}

TEST(PackBits, LongRowsOfRunsAreCheckedByWhatTheyYield)
{
    // Rows of runs and one-byte literals only, of many lengths, checked
    // against widths well under, just under, at and just over what they
    // yield.
    std::mt19937 rng(5);
    for (std::size_t pairs : {1u, 7u, 15u, 16u, 17u, 33u, 250u, 257u, 600u}) {
        std::vector<std::uint8_t> row, bytes;
        std::size_t yield = 0;
        for (std::size_t k = 0; k < pairs; ++k) {
            // A literal of one, a short run or a long one.
            const unsigned kind = rng() % 3, n = kind == 0 ? 1 : kind == 1 ? 2 + rng() % 15 : 2 + rng() % 127;
            row.push_back(n == 1 ? 0 : std::uint8_t(std::int8_t(1 - int(n))));
            row.push_back(std::uint8_t(rng()));
            bytes.insert(bytes.end(), n, row.back());
            yield += n;
        }
        for (std::size_t width : {yield / 2 + 1, yield - 1, yield, yield + 1}) {
            std::vector<std::uint8_t> data = {std::uint8_t(row.size() >> 8), std::uint8_t(row.size())};
            data.insert(data.end(), row.begin(), row.end());
            const bool whole = width <= yield;
            std::vector<std::uint8_t> out;
            EXPECT_EQ(vl2::packBitsDecode(data.data(), data.size(), 1, width, 1, out), whole) << pairs << " " << width;
            std::vector<std::uint8_t> expect(bytes.begin(), bytes.begin() + std::ptrdiff_t(std::min(width, yield)));
            expect.resize(width, 0);
            EXPECT_EQ(out, expect) << pairs << " " << width;
            EXPECT_EQ(vl2::packBitsRows(data.data(), data.size(), 1, width, 1, nullptr), whole) << pairs << " " << width;
        }
    }
}

TEST_P(PackBitsDecoders, StretchesOfOneByteLiteralsDecodeByteForByte)
{
    // What a run-only writer gives for noise: stretches of one-byte literals
    // (header 0) of every length around the decoder's groupings, between
    // runs, placed at every offset, the row cut at widths under, at and over
    // its yield.
    std::mt19937 rng(23);
    for (std::size_t stretch = 1; stretch <= 40; ++stretch)
        for (std::size_t lead = 0; lead < 4; ++lead) {
            std::vector<std::uint8_t> row, bytes;
            for (int part = 0; part < 6; ++part) {
                for (std::size_t k = 0; k < (part == 0 ? lead : stretch); ++k) {
                    row.push_back(0);
                    row.push_back(std::uint8_t(rng()));
                    bytes.push_back(row.back());
                }
                const std::size_t n = 2 + rng() % 20;  // a run between stretches
                row.push_back(std::uint8_t(std::int8_t(1 - int(n))));
                row.push_back(std::uint8_t(rng()));
                bytes.insert(bytes.end(), n, row.back());
            }
            const std::size_t yield = bytes.size();
            for (std::size_t width : {yield / 2 + 1, yield - 1, yield, yield + 1}) {
                std::vector<std::uint8_t> data = {std::uint8_t(row.size() >> 8), std::uint8_t(row.size())};
                data.insert(data.end(), row.begin(), row.end());
                std::vector<std::uint8_t> out;
                EXPECT_EQ(vl2::packBitsDecode(data.data(), data.size(), 1, width, 1, out), width <= yield)
                    << stretch << " " << lead << " " << width;
                std::vector<std::uint8_t> expect(bytes.begin(), bytes.begin() + std::ptrdiff_t(std::min(width, yield)));
                expect.resize(width, 0);
                EXPECT_EQ(out, expect) << stretch << " " << lead << " " << width;
            }
        }
}

TEST_P(PackBitsDecoders, MixesOfShortRunsAndOneByteLiteralsDecodeByteForByte)
{
    // What gradients and speckled masks pack to: ops of one to five bytes
    // (runs and one-byte literals) in every mix and order, sometimes a
    // -128, a longer run or a longer literal among them, each row cut at
    // widths under, at and over its yield, some with their last bytes gone;
    // checked against a byte-at-a-time reading, with nothing written past
    // the row.
    std::mt19937 rng(31);
    for (int trial = 0; trial < 300; ++trial) {
        std::vector<std::uint8_t> row;
        std::size_t yield = 0;
        const std::size_t ops = 1 + rng() % 200;
        const unsigned most = 2 + unsigned(trial % 4);  // the longest short op: 2..5 bytes
        for (std::size_t k = 0; k < ops; ++k) {
            const unsigned pick = rng() % 40;
            if (pick == 0) {
                row.push_back(0x80);
            } else if (pick == 1) {
                const unsigned n = 2 + rng() % 6;  // a literal of several bytes
                row.push_back(std::uint8_t(n - 1));
                for (unsigned b = 0; b < n; ++b)
                    row.push_back(std::uint8_t(rng()));
                yield += n;
            } else {
                const unsigned n = pick == 2 ? 6 + rng() % 40 : 1 + rng() % most;
                row.push_back(std::uint8_t(std::int8_t(1 - int(n))));
                row.push_back(std::uint8_t(rng()));
                yield += n;
            }
        }
        if (trial % 5 == 0 && row.size() > 2)
            row.resize(row.size() - 1 - rng() % 2);
        for (std::size_t width : {yield / 2 + 1, yield > 1 ? yield - 1 : 1, yield, yield + 1, yield + 40}) {
            std::vector<std::uint8_t> data = {std::uint8_t(row.size() >> 8), std::uint8_t(row.size())};
            data.insert(data.end(), row.begin(), row.end());
            const auto expect = byteAtATime(row, width);
            std::vector<std::uint8_t> out;
            EXPECT_EQ(vl2::packBitsDecode(data.data(), data.size(), 1, width, 1, out), expect.second == width)
                << trial << " " << width;
            EXPECT_EQ(out, expect.first) << trial << " " << width;
            vl2::PackBitsRowReader reader(data.data(), data.size(), 1, width);
            EXPECT_TRUE(std::equal(expect.first.begin(), expect.first.end(), reader.row(0))) << trial << " " << width;
            // Nothing is written past the row, however wide the stores.
            std::vector<std::uint8_t> guarded(width + 128, 0xee);
            vl2::packBitsRows(data.data(), data.size(), 1, width, 1, guarded.data());
            EXPECT_TRUE(std::all_of(guarded.begin() + std::ptrdiff_t(width), guarded.end(),
                                    [](std::uint8_t v) { return v == 0xee; }))
                << trial << " " << width;
        }
    }
}

TEST(PackBits, EncodesRunsOfAtMost128AndNoLiterals)
{
    const std::vector<std::uint8_t> row(200, 0x5a);
    const auto packed = vl2::packBitsEncode(row.data(), 200, 1);
    const std::vector<std::uint8_t> expect = {0, 4, 0x81, 0x5a, 0xb9, 0x5a};  // 128 then 72
    EXPECT_EQ(packed, expect);

    const std::uint8_t mixed[] = {1, 2, 2, 3};
    const auto p2 = vl2::packBitsEncode(mixed, 4, 1);
    const std::vector<std::uint8_t> e2 = {0, 6, 0, 1, 0xff, 2, 0, 3};
    EXPECT_EQ(p2, e2);
}

TEST(PackBits, RoundTripsRandomRowsAndStopsAtTruncatedData)
{
    std::mt19937 rng(7);
    const std::size_t w = 300, h = 5;
    std::vector<std::uint8_t> img(w * h);
    for (auto& b : img)
        b = std::uint8_t(rng() % 3);  // short runs and singles
    const auto packed = vl2::packBitsEncode(img.data(), w, h);
    std::vector<std::uint8_t> out;
    EXPECT_TRUE(vl2::packBitsDecode(packed.data(), packed.size(), h, w, h, out));
    EXPECT_EQ(out, img);
    EXPECT_FALSE(vl2::packBitsDecode(packed.data(), packed.size() / 2, h, w, h, out));
    EXPECT_EQ(out.size(), w * h);  // the rest is zero, nothing read past the data
}

// Whether rows decode to one value throughout: what the decoder gives, with
// "no" also for ops cut short by their row's end.
TEST(PackBits, RowsAreOneValueOnlyWhenTheyDecodeSo)
{
    struct Case {
        const char* what;
        std::size_t width, rows;
        std::vector<std::uint8_t> data;  // table, then the packed rows
        bool all255;
    };
    const Case cases[] = {
        {"runs", 4, 2, {0, 2, 0, 4, 0xfd, 255, 0xff, 255, 0xff, 255}, true},
        {"a literal and -128 padding", 3, 1, {0, 5, 0x02, 255, 255, 255, 0x80}, true},
        {"what a row yields past the width is dropped", 2, 1, {0, 6, 0xff, 255, 0x01, 255, 0x00, 7}, true},
        {"a literal past the width may hold anything there", 2, 1, {0, 4, 0x02, 255, 255, 3}, true},
        {"a run of another value", 4, 2, {0, 2, 0, 4, 0xfd, 255, 0xff, 255, 0xff, 254}, false},
        {"one literal byte of another value", 3, 1, {0, 4, 0x02, 255, 0, 255}, false},
        {"a short row (zero-filled by the decoder)", 4, 1, {0, 2, 0xfe, 255}, false},
        {"an empty row", 1, 2, {0, 2, 0, 0, 0xff, 255}, false},
        {"a run missing its value", 3, 1, {0, 3, 0xff, 255, 0xff}, false},
        {"a literal cut by its row's end", 2, 1, {0, 3, 0x02, 255, 255}, false},
        {"table entries reaching past the data", 1, 2, {0, 2, 0, 9, 0xff, 255, 0xff, 255}, false},
        {"table longer than the data", 1, 3, {0, 2, 0}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vl2::packBitsRowsAre(c.data.data(), c.data.size(), c.rows, c.width, 255), c.all255) << c.what;
        // Never yes where the decoder gives anything else.
        std::vector<std::uint8_t> out;
        const bool whole = vl2::packBitsDecode(c.data.data(), c.data.size(), c.rows, c.width, c.rows, out);
        if (c.all255) {
            EXPECT_TRUE(whole && std::all_of(out.begin(), out.end(), [](std::uint8_t v) { return v == 255; }))
                << c.what;
        }
    }
    // Random rows mostly of the value: every yes is the decoder's reading,
    // and rows the encoder wrote from the value alone are a yes.
    std::mt19937 rng(7);
    int yes = 0;
    for (int round = 0; round < 2000; ++round) {
        const std::size_t width = 1 + rng() % 40, rows = 1 + rng() % 3;
        std::vector<std::uint8_t> plain(width * rows, 9);
        std::vector<std::uint8_t> data = vl2::packBitsEncode(plain.data(), width, rows);
        ASSERT_TRUE(vl2::packBitsRowsAre(data.data(), data.size(), rows, width, 9));
        data.resize(2 * rows);
        for (std::size_t r = 0; r < rows; ++r) {
            const std::size_t packed = rng() % 12;
            data[2 * r] = 0;
            data[2 * r + 1] = std::uint8_t(packed);
            for (std::size_t k = 0; k < packed; ++k) {
                const unsigned pick = rng() % 8;
                data.push_back(pick < 5 ? 9 : pick == 5 ? std::uint8_t(rng()) : pick == 6 ? 0x80 : 0xe0);
            }
        }
        if (rng() % 4 == 0)
            data.resize(rng() % (data.size() + 1));
        if (!vl2::packBitsRowsAre(data.data(), data.size(), rows, width, 9))
            continue;
        ++yes;
        std::vector<std::uint8_t> out;
        ASSERT_TRUE(vl2::packBitsDecode(data.data(), data.size(), rows, width, rows, out)) << round;
        ASSERT_EQ(out, std::vector<std::uint8_t>(width * rows, 9)) << round;
    }
    EXPECT_GT(yes, 20);  // the random rows reach the yes side
}
