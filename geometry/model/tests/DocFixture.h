#pragma once

#include "foundation/ClrScheme.h"
#include "foundation/RWUtils.h"
#include "foundation/Utils.h"
#include "geometry/model/DwComplete.h"
#include "geometry/model/tests/TestServices.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

// A document with a test editor and hub, and the editor's way of saving and loading
// its section: the serializer opened around ExchangeDocument.
class DocTest : public ::testing::Test {
  public:
    void SetUp() override {
        HostEditorName = QStringLiteral("Geometry");
        HostLengthUnit = QStringLiteral("mm");
        HostPageWidth = 5;
        HostPageHeight = 5;
        HostDigits = 4;
        SetColorScheme(1);
        ASSERT_TRUE(dir.isValid());
        doc = MakeDoc();
    }

    std::unique_ptr<DwgComplete> MakeDoc() {
        auto d = std::make_unique<DwgComplete>(&editor, &hub);
        d->Clear(1);
        return d;
    }

    QString Path(const QString &name) const { return dir.filePath(name); }

    // Writes the document's section to a fresh file; returns the file's bytes.
    QByteArray Save(DwgComplete &d, const QString &name = QStringLiteral("doc.kvr")) {
        QFile::remove(Path(name));
        SerResetStreamSize();
        SerOpen(SerTextWrite, Path(name), QStringLiteral("%Geometry"), nullptr);
        d.ExchangeDocument();
        SerClose();
        EXPECT_TRUE(SerOk()) << SerErrorText().toStdString();
        return ReadAll(Path(name));
    }

    // Loads the section as the editor does: clear, read, clear again on an error.
    // Returns the serializer's message, empty on success.
    QString Load(DwgComplete &d, const QString &path) {
        d.Clear(1);
        SerResetStreamSize();
        SerOpen(SerTextRead, path, QStringLiteral("%Geometry"), nullptr);
        d.ExchangeDocument();
        SerClose();
        if (SerOk()) return QString();
        const QString message = SerErrorText();
        d.Clear(1);
        return message;
    }

    QString LoadText(DwgComplete &d, const QByteArray &text) {
        WriteAll(Path(QStringLiteral("in.kvr")), text);
        return Load(d, Path(QStringLiteral("in.kvr")));
    }

    static QByteArray ReadAll(const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static void WriteAll(const QString &path, const QByteArray &bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // Adds a point at a model position and returns its number.
    static int Point(DwgComplete &d, float x, float y) {
        QString error;
        d.AddPoint(error, x, y);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return d.PointCount;
    }

    static void Line(DwgComplete &d, int a, int b) {
        QString error;
        d.AddLine(a, b, error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    }

    QTemporaryDir dir;
    TestEditor editor;
    TestHub hub;
    std::unique_ptr<DwgComplete> doc;
};

// The golden file of a test, from the source tree.
inline QString GoldenPath(const QString &name) {
    return QStringLiteral(GEOMETRY_TEST_DATA "/golden/") + name;
}

// Compares bytes with a golden file; a mismatch leaves the bytes in <name>.actual in
// the working folder for review.
inline void ExpectGolden(const QByteArray &actual, const QString &name) {
    QFile golden(GoldenPath(name));
    const QByteArray expected = golden.open(QIODevice::ReadOnly) ? golden.readAll() : QByteArray();
    if (actual == expected) return;
    QFile out(name + QStringLiteral(".actual"));
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) out.write(actual);
    ADD_FAILURE() << "differs from golden " << name.toStdString() << "; see "
                  << out.fileName().toStdString();
}

inline QString DataPath(const QString &name) {
    return QStringLiteral(GEOMETRY_TEST_DATA "/data/") + name;
}
