/*
 * Writes binary ray files into a temporary folder, opens them with TRayFile and checks the rays
 * that NextRay hands out. WriteRayFile takes a header text and a function giving record i, so a
 * test can work out the expected ray from its index. Open has to succeed before rays are drawn;
 * its second argument picks the side, where true keeps the z direction and false mirrors it. The
 * footprint test needs no file and sets the size fields by hand.
 */
#include "solver/model/RayFile.h"

#include "solver/model/tests/OutsideFixtures.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

using namespace solver_testing;

namespace {

struct Record {
    float x, y, z, theta, phi, flux;
};

// Appends the bits of the float lowest byte first, so the file does not depend on the host's byte
// order: 1.0f is 0x3f800000 and becomes 00 00 80 3f.
void PutFloat(std::string &bytes, float v) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((bits >> (8 * i)) & 0xff);
}

// Writes a ray file field by field, little-endian, the records generated in
// chunks so that large files never sit in memory whole.
void WriteRayFile(const std::string &path, const std::string &headerText, std::int64_t n,
                  const std::function<Record(std::int64_t)> &record) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // The header is a zero-filled block of fixed size with the text on its even bytes, which for
    // ASCII is UTF-16 little-endian. Twice the text length must fit into HeaderBytes.
    std::string head(TRayFile::HeaderBytes, '\0');
    for (std::size_t i = 0; i < headerText.size(); ++i)
        head[2 * i] = headerText[i];
    out << head;
    std::string chunk;
    for (std::int64_t i = 0; i < n; ++i) {
        const Record r = record(i);
        for (float v : {r.x, r.y, r.z, r.theta, r.phi, r.flux})
            PutFloat(chunk, v);
        // A record is 24 bytes, so the chunk goes out after 43,691 records, the first count to
        // reach 1 MiB.
        if (chunk.size() >= (1u << 20)) {
            out << chunk;
            chunk.clear();
        }
    }
    // Writes what is left below 1 MiB; for a short file that is all of its records.
    out << chunk;
}

const std::string Header = "QUIRORAYFILE=1;Lx=1000;Ly=500;Hz=20;";

TEST(RayFile, RecordsAreHandedOutCyclicallyBlockByBlock) {
    TempFolder folder;
    const std::string path = folder.File("big.ray");
    // These records take 60 MB. A float holds whole numbers exactly up to 2^24 = 16,777,216, so x
    // still identifies the record.
    const std::int64_t n = 2500000;
    WriteRayFile(path, Header, n, [](std::int64_t i) {
        return Record{static_cast<float>(i), 1, 2, 0, 0, i % 2 == 0 ? 0.5f : 1.5f};
    });
    TRayFile rays;
    ASSERT_TRUE(rays.Open(platform::Utf8ToUtf16(path), true));
    EXPECT_EQ(rays.nRecords, n);
    EXPECT_DOUBLE_EQ(rays.meanFlux, 1);
    EXPECT_EQ(rays.Lx, 1000);
    EXPECT_EQ(rays.Hz, 20);

    double x, y, z, dx, dy, dz, flux;
    for (std::int64_t i = 0; i < n; ++i) {
        ASSERT_TRUE(rays.NextRay(x, y, z, dx, dy, dz, flux));
        // A plain comparison with FAIL leaves the test at the first wrong ray instead of printing
        // up to millions of failures.
        if (x != i * 0.001)
            FAIL() << "ray " << i << " has x " << x;
    }
    // Ray 2,500,001 is record 1 again.
    ASSERT_TRUE(rays.NextRay(x, y, z, dx, dy, dz, flux));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0.001);
    EXPECT_EQ(z, 0.002);
    EXPECT_EQ(dz, 1);
    EXPECT_EQ(flux, 0.5);
}

TEST(RayFile, MirroredSideAndDirections) {
    TempFolder folder;
    const std::string path = folder.File("side.ray");
    // Record 0 has theta 10 degrees, the others 100. With 200 records of flux 1 the total passes
    // the check that refuses ten such records in RefusedFiles.
    WriteRayFile(path, Header, 200, [](std::int64_t i) { return Record{0, 0, 0, i == 0 ? 10.f : 100.f, 90, 1}; });
    TRayFile rays;
    ASSERT_TRUE(rays.Open(platform::Utf8ToUtf16(path), false));
    double x, y, z, dx, dy, dz, flux;
    ASSERT_TRUE(rays.NextRay(x, y, z, dx, dy, dz, flux));
    // The stored z is 0, so the mirrored ray starts at the header's Hz of 20, scaled by 0.001.
    EXPECT_DOUBLE_EQ(z, 0.001 * 20);
    const double theta = 10 * std::acos(-1.0) / 180;
    // Phi of 90 degrees puts the sideways part into y: dy is sin 10 = 0.174, dx is 0, and dz is
    // -cos 10 = -0.985 after mirroring.
    EXPECT_NEAR(dz, -std::cos(theta), 1e-7);
    EXPECT_NEAR(dy, std::sin(theta), 1e-7);
    EXPECT_NEAR(dx, 0, 1e-7);
    ASSERT_TRUE(rays.NextRay(x, y, z, dx, dy, dz, flux));
    EXPECT_GT(dz, 0);  // a backward ray (theta over 90) turns forward when mirrored
}

TEST(RayFile, RefusedFiles) {
    TempFolder folder;
    auto file = [&](const std::string &name, const std::string &head, std::int64_t n, float flux) {
        const std::string path = folder.File(name);
        WriteRayFile(path, head, n, [flux](std::int64_t) { return Record{0, 0, 0, 0, 0, flux}; });
        return path;
    };
    struct Case {
        const char *name;
        std::string path;
        std::vector<std::string> messages;
        bool opens;
    };
    const std::string v2 = file("v2.ray", "QUIRORAYFILE=2;Lx=1;Ly=1;Hz=1;", 10, 1);
    const std::string noHz = file("nohz.ray", "QUIRORAYFILE=1;Lx=1;Ly=1;", 10, 1);
    const std::string dark = file("dark.ray", Header, 1000, 0);
    // The mean of 0.01 only draws a warning, because 20,000 records bring the total to 200, above
    // the limit of 100.
    const std::string dim = file("dim.ray", Header, 20000, 0.01f);
    // The mean of 1 is fine here, but ten records add up to a total of only 10.
    const std::string few = file("few.ray", Header, 10, 1);
    const std::string missing = folder.File("missing.ray");
    const std::string shortFile = folder.File("short.ray");
    WriteBytes(shortFile, "QU");
    const Case cases[] = {
        {"version 2", v2, {"Error: Invalid version of QUIRO ray-file \"" + v2 + "\"."}, false},
        {"no Hz", noHz, {"Error: Invalid version of QUIRO ray-file \"" + noHz + "\"."}, false},
        {"shorter than its header", shortFile, {"Error: Invalid version of QUIRO ray-file \"" + shortFile + "\"."}, false},
        {"no flux", dark, {"Error: Average intensity too small in ray-file \"" + dark + "\"."}, false},
        {"small flux", dim, {"Warning: Small average intensity in ray-file \"" + dim + "\"."}, true},
        {"total below 100", few, {"Error: Total intensity too small in ray-file \"" + few + "\"."}, false},
        {"missing", missing, {"Error: Failed open QUIRO ray-file \"" + missing + "\"."}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Has to exist before Open so that it catches the messages of this case alone.
        CatalogMessages messages;
        TRayFile rays;
        EXPECT_EQ(rays.Open(platform::Utf8ToUtf16(c.path), true), c.opens);
        EXPECT_EQ(messages.Take(), c.messages);
    }

    CatalogMessages messages;
    TRayFile rays;
    // This file is not created, yet the message is about its name and not about a failed open.
    EXPECT_FALSE(rays.Open(platform::Utf8ToUtf16(folder.File("r\u00e4ys.ray")), true));
    EXPECT_EQ(messages.Take(), std::vector<std::string>{"Error: Filename \"" + folder.File("r\u00e4ys.ray") +
                                                        "\" contain unicode symbols."});
}

TEST(RayFile, FootprintAgainstTheDie) {
    TRayFile rays;
    rays.Lx = 1000.5;
    rays.Ly = 2000;
    CatalogMessages messages;
    // The die sizes 1 and 2 are compared as 1000 and 2000 with the ray file's Lx and Ly. A
    // difference of 0.5 passes, one of 3 does not.
    EXPECT_TRUE(CheckRayFileSize(u"Blue", 1, 2, rays, 4));
    rays.Lx = 1003;
    EXPECT_FALSE(CheckRayFileSize(u"Blue", 1, 2, rays, 4));
    rays.Lx = 1000;
    EXPECT_FALSE(CheckRayFileSize(u"Blue", 1, 2.5, rays, 4));
    EXPECT_EQ(messages.Take(),
              (std::vector<std::string>{"Error: Different x-size of Blue in ray-file and dice (1003!=1000, block ID=4).",
                                        "Error: Different y-size of Blue in ray-file and dice (2000!=2500, block ID=4)."}));
}

TEST(RayFile, EveryRecordGoesToOneThread) {
    TempFolder folder;
    const std::string path = folder.File("threads.ray");
    const int n = 4000;
    WriteRayFile(path, Header, n, [](std::int64_t i) { return Record{static_cast<float>(i), 0, 0, 0, 0, 1}; });
    TRayFile rays;
    ASSERT_TRUE(rays.Open(platform::Utf8ToUtf16(path), true));
    // Sized before the threads start, so each thread appends to its own list and needs no lock.
    std::vector<std::vector<int>> taken(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            double x, y, z, dx, dy, dz, flux;
            // Four threads draw 1000 rays each, exactly one pass through the file.
            for (int k = 0; k < n / 4; ++k)
                if (rays.NextRay(x, y, z, dx, dy, dz, flux))
                    taken[static_cast<std::size_t>(t)].push_back(static_cast<int>(std::lround(x * 1000)));
        });
    }
    for (std::thread &t : threads)
        t.join();
    std::set<int> all;
    for (const auto &list : taken)
        all.insert(list.begin(), list.end());
    // 4000 draws can give 4000 distinct values only if no record was handed out twice or left out.
    EXPECT_EQ(all.size(), static_cast<std::size_t>(n));
}

}  // namespace
