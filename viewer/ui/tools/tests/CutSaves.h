#pragma once

#include "platform/testing/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <functional>

namespace viewer::testing {

// Saves a table once whole into `folder` to learn its size, then over an
// earlier file with the disk cutting the write early and in its last buffer.
// Each cut save must fail and tell one box (`boxes` counts them), leaving the
// earlier file byte for byte and nothing else in the folder.
inline void ExpectCutSavesKeepTheEarlierFile(const QString &folder, const std::function<bool(const QString &)> &save,
                                             const std::function<std::size_t()> &boxes) {
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString whole = folder + "/whole.txt";
    ASSERT_TRUE(save(whole));
    const auto size = rlim_t(QFile(whole).size());
    ASSERT_GT(size, 8u);
    const QString earlier = folder + "/earlier.txt";
    {
        QFile file(earlier);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the earlier table\r\n");
    }
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (rlim_t limit : {rlim_t(8), size - 1}) {
        SCOPED_TRACE(limit);
        const std::size_t before = boxes();
        bool saved = true;
        {
            platform::testing::FileSizeLimit cut(limit);
            saved = save(earlier);
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(boxes(), before + 1);
        QFile file(earlier);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("the earlier table\r\n"));
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), names);
    }
}

}  // namespace viewer::testing
