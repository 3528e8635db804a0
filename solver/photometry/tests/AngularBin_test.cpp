/*
 * Checks the spectrum bin on cases small enough to work out by hand: how samples are filled,
 * summarised, scaled, merged and emptied. Add turns a wavelength in nm into an energy of weight x
 * 1239 / wavelength, while AddSample writes a value straight to a sample index.
 */
#include "solver/photometry/AngularBin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(AngularBin, AddKeepsEnergyPerSample) {
    TAngularBin bin;
    bin.Add(500.2, 2.0);
    bin.Add(500.9, 1.0);
    bin.Add(450.0, 1.0);
    bin.Add(0.5, 3.0);  // no energy, but a sample 0
    EXPECT_DOUBLE_EQ(bin.total, 2 * 1239 / 500.2 + 1239 / 500.9 + 1239 / 450.0);
    EXPECT_DOUBLE_EQ(bin.Sample(500), 2 * 1239 / 500.2 + 1239 / 500.9);
    EXPECT_TRUE(bin.HasSample(0));
    EXPECT_EQ(bin.Sample(0), 0);
    EXPECT_FALSE(bin.HasSample(499));
    EXPECT_EQ(bin.NSamples(), 3);

    // The samples went in as 500, 450 and 0, so this order shows that the visit runs by ascending
    // index.
    std::vector<int> order;
    bin.ForEachSample([&](int k, double) { order.push_back(k); });
    EXPECT_EQ(order, (std::vector<int>{0, 450, 500}));

    bin.Update();
    EXPECT_EQ(bin.count, 3);
    EXPECT_EQ(bin.lower, 0);
    // The upper limit is the end of the highest sample, 500 + 1.
    EXPECT_EQ(bin.upper, 501);
    EXPECT_DOUBLE_EQ(bin.peak, bin.Sample(500));
}

TEST(AngularBin, WidthAndOutOfRange) {
    TAngularBin bin;
    bin.width = 5;
    bin.Add(503, 1);
    // 503 / 5 = 100.6, so the sample index is 100.
    EXPECT_TRUE(bin.HasSample(100));
    bin.Add(1e9, 1);          // index beyond 16 bits: total only
    bin.Add(std::nan(""), 1);  // nothing
    EXPECT_EQ(bin.NSamples(), 1);
    EXPECT_DOUBLE_EQ(bin.total, 1239.0 / 503 + 1239.0 / 1e9);
    bin.AddSample(-1, 1);
    bin.AddSample(65536, 1);
    EXPECT_EQ(bin.NSamples(), 1);
}

TEST(AngularBin, NormalizeMergeClear) {
    TAngularBin a;
    a.width = 2;
    a.AddSample(300, 1);
    a.AddSample(200, 3);
    a.Normalize();  // sum of width x value = 8
    EXPECT_DOUBLE_EQ(a.Sample(300), 0.125);
    EXPECT_DOUBLE_EQ(a.Sample(200), 0.375);

    TAngularBin b;
    b.width = 2;
    b.AddSample(100, 2);
    b.AddSample(300, 1);
    b.total = 7;
    a.total = 1;
    // The totals are added as fields, 1 + 7 = 8; the merged samples themselves sum to 3.5.
    a.Merge(b);
    EXPECT_DOUBLE_EQ(a.Sample(100), 2);
    EXPECT_DOUBLE_EQ(a.Sample(300), 1.125);
    EXPECT_EQ(a.NSamples(), 3);
    EXPECT_DOUBLE_EQ(a.total, 8);

    TAngularBin dark;
    dark.AddSample(10, 0);
    dark.Normalize();  // sum below 1e-16: unchanged
    EXPECT_EQ(dark.Sample(10), 0);

    a.x = 0.3;
    a.Clear();
    EXPECT_EQ(a.NSamples(), 0);
    EXPECT_EQ(a.total, 0);
    EXPECT_EQ(a.x, 0);
    EXPECT_EQ(a.width, 2);
}
