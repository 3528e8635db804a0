// View and model files of a small generated result: two categories of
// triangle frames, everything a user can set, older versions and damage.

#include "viewer/model/FileUtils.h"
#include "viewer/model/RWUtils.h"
#include "viewer/model/VvComplete.h"
#include "viewer/model/tests/RecordingDialogs.h"
#include "viewer/model/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace viewer {
namespace {

// One frame of category `category`: two triangles with T at the points.
std::string Frame(const std::string &category, int number, double t) {
    // The category is the third line of each frame, so one file can mix frames of several
    // categories.
    std::string text = "#version 5\r\nP f" + std::to_string(number) + "\r\n" + category + "\r\n";
    text += "#materials\r\n1\r\n1 Glass\r\n#end\r\n";
    text += "#points\r\n4\r\n0 0\r\n1 0\r\n0 1\r\n1 1\r\n#end\r\n";
    text += "#blocks\r\n1\r\nID=1 B1 kind=1 mat=1 NCells=2\r\n#end\r\n";
    text += "#boundaries\r\n0\r\n#end\r\n#cuvette' boundaries\r\n0\r\n#end\r\n";
    // Two triangles share the edge between points 2 and 3. T at the points is t, t + 1, t + 2 and
    // t + 3, so cell 1 has the mean t + 1; numbers in the tests rest on that.
    text += "#cells\r\n2\r\n0.3 0.3 3 1 2 3\r\n0.7 0.7 3 2 4 3\r\n#end\r\n";
    text += "#points_values\r\n2 T,[K] Q\r\n";
    for (int p = 0; p < 4; ++p)
        text += std::to_string(t + p) + " " + std::to_string(2 * p) + "\r\n";
    text += "#end\r\n#cells_values\r\n0\r\n#end\r\n#BOUNDARIES\r\n0\r\n#end\r\n";
    return text + "#vectors\r\nT Q #end\r\n#TEXT\r\nreport " + std::to_string(number) + "\r\n#end\r\n";
}

using Bytes = std::vector<char>;

Bytes Contents(const std::string &path) {
    // A file that can't be opened gives an empty list, not an error.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void Store(const std::string &path, const Bytes &bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// Offset of the word that follows a section's header (name and end offset).
std::size_t AfterSection(const Bytes &bytes, const std::string &name) {
    // A header is one length byte and then the name. The length byte keeps "Frames" from matching
    // "FramesList", whose length is 10 and not 6. The first match counts, and the 8 is the size of
    // the end offset. A result of 0 means not found, since a real one is larger than 8.
    const std::string header = char(name.size()) + name;
    auto at = std::search(bytes.begin(), bytes.end(), header.begin(), header.end());
    return at == bytes.end() ? 0 : std::size_t(at - bytes.begin()) + header.size() + 8;
}

// Reads a results file with the categories Heat and Light, three frames each, and shows Heat's
// second frame. Tests write it out and read it back into another view, or into this one after
// Destroy and Create.
class ViewFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitWorkDirAt(scratch.Root(), 1);
        BsInit();
        view.Create(false, nullptr);
        std::string text;
        // The categories alternate in the file, so reading has to sort the frames. T at the first
        // point is 301, 302, 303 for Heat and 10, 20, 30 for Light.
        for (int f = 1; f <= 3; ++f)
            text += Frame("Heat", f, 300 + f) + Frame("Light", f, 10 * f);
        std::ofstream(results, std::ios::binary) << text;
        Read(view, results);
    }
    void TearDown() override {
        view.Destroy();
        BsInit();
    }
    // The category has to be loaded before its frame. A failed ASSERT leaves only this function,
    // not the test that called it.
    static void Read(ViewComplete &v, const std::string &file) {
        std::string error;
        v.ReadResultsFile(file, "", error, false);
        ASSERT_EQ(error, "");
        ASSERT_EQ(v.LoadCategory(1), "");
        ASSERT_EQ(v.LoadFrame(2), "");
    }
    // Everything a user can set on the displayed category.
    void SetEverything() {
        // All of this lands on Heat and frame 2, as Read left them. Many fields are set directly,
        // so storePending is raised by hand at the end.
        view.variables[0].colored = false;
        view.variables[0].isoStep = "0.5";
        // The pair has to be active before its parameters are reached and before the trace probe
        // is added.
        view.SetActivePair(1);
        view.ActiveVectorParams()->density = 12;
        view.ActiveVectorParams()->color = 0x00FF00;
        ASSERT_EQ(view.AddUserVariable("T2 = T * 2"), "");
        UserLineItem line;
        line.x2 = line.y2 = 1;
        view.lines.push_back(line);
        std::string error;
        view.AddText({"Label", DefaultFontText(), "", 0, 10, false, false, 0}, error, 0.5, 0.5);
        ASSERT_EQ(error, "");
        view.scale = 100;
        view.AddPointProbe(SideRight, 0.2, 0.2);
        view.AddLineProbe(0, 0, 1, 1);
        view.AddDiagramProbe(30, 0, 0, 1, 1);
        const int n = view.AddTraceProbe(0.3, 0.3);
        view.TraceAllFrames = false;
        view.TraceColor = 0x123456;
        TraceValuesType t;
        // Trace values are tied to their probe by id; AddTraceProbe returns a number counted from
        // 1.
        t.probeId = view.traceProbes[std::size_t(n - 1)].id;
        t.forward.assign(4, {1.5, 0.3f, 0.3f, 1});
        view.traceValues.push_back(t);
        view.legendFrame[2] = 120;
        view.storePending = true;
    }

    testing::ScratchFolder scratch;
    testing::RecordingDialogs dialogs;
    std::string results = scratch.Root() + "r.cgs";
    std::string viewFile = scratch.Root() + "v.vf";
    ViewComplete view;
};

TEST_F(ViewFileTest, WrittenAndReadBackGivesTheSameViewAndTheSameBytes) {
    SetEverything();
    ASSERT_EQ(view.ReadWriteViewFile('W', false, viewFile), "");
    // The write goes to a side file first, which has to be gone once the real one is in place.
    EXPECT_FALSE(std::filesystem::exists(viewFile + ".writing"));
    EXPECT_EQ(view.currentFrame, 2) << "the displayed frame stays";

    ViewComplete back;
    back.Create(false, nullptr);
    SelectTempChannel(1);
    // The first view goes before the file is read, so back has to live from the file alone.
    // TearDown calls Destroy again, so a second call has to do no harm.
    view.Destroy();
    ASSERT_EQ(back.ReadWriteViewFile('R', false, viewFile), "");
    ASSERT_EQ(back.categories.size(), 2u);
    EXPECT_EQ(back.categories[0].name, "Heat");
    EXPECT_EQ(back.categories[1].name, "Light");
    EXPECT_EQ(back.currentCategory, 1);
    EXPECT_EQ(back.currentFrame, 2);
    ASSERT_EQ(back.frames.size(), 3u);
    EXPECT_EQ(back.frames[2].name, "f3");
    EXPECT_FALSE(back.variables[0].colored);
    EXPECT_EQ(back.variables[0].isoStep, "0.5");
    EXPECT_EQ(back.VariableName(3), "T2 = T * 2");
    EXPECT_EQ(back.lines.size(), 1u);
    EXPECT_EQ(back.texts.size(), 1u);
    EXPECT_EQ(back.GetPointProbesCount(), 1);
    EXPECT_EQ(back.GetLineProbesCount(), 1);
    EXPECT_EQ(back.GetDiagramProbeAngle(1), 30);
    EXPECT_EQ(back.TraceColor, 0x123456u);
    EXPECT_FALSE(back.TraceAllFrames);
    EXPECT_EQ(back.legendFrame[2], 120);
    ASSERT_EQ(back.activePair, 1);
    EXPECT_EQ(back.ActiveVectorParams()->density, 12);
    EXPECT_EQ(back.ActiveVectorParams()->color, 0x00FF00);
    ASSERT_EQ(back.traceValues.size(), 1u);
    EXPECT_EQ(back.traceValues[0].forward.size(), 4u);
    // The values of every frame, the user variable's too.
    for (int f = 1; f <= 3; ++f) {
        ASSERT_EQ(back.LoadFrame(f), "");
        EXPECT_DOUBLE_EQ(back.PointValue(1, 0), 300 + f);
        EXPECT_EQ(back.nCellValues, 3u);
        // For frame 1 the corners of cell 1 hold 301, 302 and 303: mean 302, doubled 604.
        EXPECT_NEAR(back.CellValue(1, 2), 2 * (300 + f + 1), 1e-9);
    }
    ASSERT_EQ(back.LoadCategory(2), "");
    std::string report;
    // The report is delivered while a frame loads, so the callback is set first. The file's line
    // end arrives as a plain newline.
    back.reportCallback = [&](const std::string &text) { report = text; };
    ASSERT_EQ(back.LoadFrame(3), "");
    EXPECT_DOUBLE_EQ(back.PointValue(1, 0), 30);
    EXPECT_EQ(report, "report 3\n");
    // The displayed item is written too, so the category and frame of the first file are brought
    // back before the bytes are compared.
    ASSERT_EQ(back.LoadCategory(1), "");
    ASSERT_EQ(back.LoadFrame(2), "");

    // Written again, only the temporary-stream numbers may differ.
    const std::string again = scratch.Root() + "again.vf";
    ASSERT_EQ(back.ReadWriteViewFile('W', false, again), "");
    const Bytes first = Contents(viewFile), second = Contents(again);
    ASSERT_EQ(first.size(), second.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < first.size(); ++i)
        differing += first[i] != second[i] ? 1 : 0;
    // Ten numbers of two bytes each may differ, six of them the stream numbers of the 2 x 3
    // frames.
    EXPECT_LE(differing, 2u * (6 + 4));
    back.Destroy();
}

TEST_F(ViewFileTest, AFailedWriteLeavesTheOldFile) {
    ASSERT_EQ(view.ReadWriteViewFile('W', false, viewFile), "");
    const Bytes before = Contents(viewFile);
    // A missing temporary stream stops the write half way.
    std::filesystem::remove(TempFileName(view.frames[2].stream));
    view.storePending = false;
    view.currentFrame = 1;
    EXPECT_NE(view.ReadWriteViewFile('W', false, viewFile), "");
    // The old bytes are untouched and the side file is removed, so a failure part way costs
    // nothing already stored.
    EXPECT_EQ(Contents(viewFile), before);
    EXPECT_FALSE(std::filesystem::exists(viewFile + ".writing"));
}

TEST_F(ViewFileTest, DamagedFilesGiveTheStreamsMessages) {
    ASSERT_EQ(view.ReadWriteViewFile('W', false, viewFile), "");
    const Bytes good = Contents(viewFile);
    // Each case damages a fresh copy of a good file and reads it into a fresh view. The message
    // has to come both from the call and from BsErrorText.
    struct Case {
        const char *what;
        std::function<void(Bytes &)> damage;
    } cases[] = {
        {"101 categories",
         [](Bytes &b) {
             // The count is a two-byte word, low byte first, directly after the section header.
             const std::size_t at = AfterSection(b, "Categorias");
             b[at] = char(101), b[at + 1] = 0;
         }},
        {"5001 frames",
         [](Bytes &b) {
             const std::size_t at = AfterSection(b, "Frames");
             // 5001 = 19 * 256 + 137, so the bytes are 137 and 19. The match is the first
             // category's list.
             b[at] = char(5001 & 255), b[at + 1] = char(5001 >> 8);
         }},
        {"truncated", [](Bytes &b) { b.resize(b.size() * 2 / 3); }},
    };
    const std::string damaged = scratch.Root() + "damaged.vf";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = good;
        c.damage(bytes);
        Store(damaged, bytes);
        ViewComplete other;
        other.Create(false, nullptr);
        EXPECT_EQ(other.ReadWriteViewFile('R', false, damaged), "Invalid file format.");
        EXPECT_EQ(BsErrorText(), "Invalid file format.");
        // A refused count must not leave its entries behind: at most the two real categories may
        // have been read.
        EXPECT_LE(other.categories.size(), 2u);
        other.Destroy();
    }
}

TEST_F(ViewFileTest, ModelFilesApplyToResultsWithTheSameCategories) {
    SetEverything();
    const std::string modelFile = scratch.Root() + "m.mvf";
    ASSERT_EQ(view.ReadWriteViewFile('W', true, modelFile), "");
    EXPECT_EQ(view.ReadWriteViewFile('R', false, modelFile), "Invalid file type.");
    EXPECT_EQ(BsErrorText(), "Invalid file type.");

    // The same results read afresh take the model's settings and its variable.
    view.Destroy();
    view.Create(false, nullptr);
    Read(view, results);
    // Fresh results start coloured, so the false seen below can only come from the model.
    ASSERT_TRUE(view.variables[0].colored);
    ASSERT_EQ(view.ApplyModelFile(modelFile), "");
    ASSERT_EQ(view.LoadCategory(1), "");
    EXPECT_FALSE(view.variables[0].colored);
    EXPECT_EQ(view.VariableName(3), "T2 = T * 2");
    EXPECT_EQ(view.GetPointProbesCount(), 1);
    ASSERT_EQ(view.LoadFrame(3), "");
    // T2 is counted for these results: cell 1 in frame 3 has the mean 303 + 1 = 304.
    EXPECT_NEAR(view.CellValue(1, 2), 2 * 304, 1e-9);

    // Results of other categories: nothing matches.
    const std::string other = scratch.Root() + "other.cgs";
    // The category name decides, and Sound is neither Heat nor Light.
    std::ofstream(other, std::ios::binary) << Frame("Sound", 1, 1);
    view.Destroy();
    view.Create(false, nullptr);
    std::string error;
    view.ReadResultsFile(other, "", error, false);
    ASSERT_EQ(error, "");
    EXPECT_EQ(view.ApplyModelFile(modelFile), "Can't apply model.");
}

TEST_F(ViewFileTest, ModelInfoSummarisesEachCategory) {
    SetEverything();
    const std::string modelFile = scratch.Root() + "m.mvf";
    ASSERT_EQ(view.ReadWriteViewFile('W', true, modelFile), "");

    // The model gets temporary channel 2, because view is still alive with its streams on channel
    // 1. Channel 1 is chosen again before TearDown destroys view.
    SelectTempChannel(2);
    ViewComplete model;
    model.Create(true, nullptr);
    ASSERT_EQ(model.ReadWriteViewFile('R', true, modelFile), "");
    std::string info;
    EXPECT_EQ(model.GetModelInfo(info), "");
    model.Destroy();
    SelectTempChannel(1);

    // Mono stands for the colour switched off in SetEverything. Only the start is compared, as
    // Light follows.
    const std::string heat = "*** Categoria: Heat ***\n \nPicture is not symmetric.\n \n"
                             "Variable T,[K]. Mono. \nVariable Q. \nVariable T2 = T * 2. \n \n"
                             "Vectors: \n( T, Q ) <active>\n \n";
    EXPECT_EQ(info.substr(0, heat.size()), heat) << info;
    EXPECT_NE(info.find("*** Categoria: Light ***"), std::string::npos) << info;
}

// The legend and reference-vector settings travel with each category; the
// block switches, the limits, the vectors and the drawing objects are in the
// sections of the stored layout.
TEST_F(ViewFileTest, EachCategoryKeepsItsLegendAndReferenceVectorInTheStoredLayout) {
    SetEverything();
    view.legendFont = "Arial,9,B";
    view.dynamicLegendCursor = true;
    view.legendVisible = true;
    view.refVectorFont = "Courier,8";
    view.refVectorWidth = "3";
    view.refVectorFixedLength = false;
    view.refVectorVisible = true;
    view.blockOn = {false};
    ASSERT_EQ(view.ReadWriteViewFile('W', false, viewFile), "");
    const Bytes bytes = Contents(viewFile);
    auto holds = [&](const std::string &name) {
        const std::string header = char(name.size()) + name;
        return std::search(bytes.begin(), bytes.end(), header.begin(), header.end()) != bytes.end();
    };
    // These names are sections of the current layout; the two checked after them belong to the
    // earlier one, which is still read but not written.
    for (const char *name : {"BlockOff", "MinMaxBlocks", "Vectors"})
        EXPECT_TRUE(holds(name)) << name;
    for (const char *name : {"BlockState", "VectPairs"})
        EXPECT_FALSE(holds(name)) << name;

    ViewComplete back;
    back.Create(false, nullptr);
    ASSERT_EQ(back.ReadWriteViewFile('R', false, viewFile), "");
    EXPECT_EQ(back.legendFont, "Arial,9,B");
    EXPECT_TRUE(back.dynamicLegendCursor);
    EXPECT_TRUE(back.legendVisible);
    EXPECT_EQ(back.refVectorFont, "Courier,8");
    EXPECT_EQ(back.refVectorWidth, "3");
    EXPECT_FALSE(back.refVectorFixedLength);
    EXPECT_TRUE(back.refVectorVisible);
    EXPECT_EQ(back.blockOn, std::vector<bool>{false});
    ASSERT_EQ(back.limits.size(), 1u);
    // The lists count variables from 1, so [1] is T. Over all frames it runs from 301 in frame 1
    // to 303 + 3 = 306 in frame 3; frame 2 alone ends at 302 + 3 = 305.
    EXPECT_EQ(back.limits[0].allMin[1], 301);
    EXPECT_EQ(back.limits[0].allMax[1], 306);
    EXPECT_EQ(back.limits[0].frameMax[1], 305) << "frame 2's own";
    // The other category has its own settings.
    ASSERT_EQ(back.LoadCategory(2), "");
    // The settings above touched Heat only, so Light keeps a hidden legend and its block switched
    // on.
    EXPECT_FALSE(back.legendVisible);
    EXPECT_EQ(back.blockOn, std::vector<bool>{true});
    back.Destroy();
}

// "Load Model" and "Model Info" also take a view file: its frames, groups and
// displayed item are passed over.
TEST_F(ViewFileTest, AViewFileReadsAsAModel) {
    SetEverything();
    ASSERT_EQ(view.ReadWriteViewFile('W', false, viewFile), "");
    SelectTempChannel(2);
    ViewComplete model;
    model.Create(true, nullptr);
    ASSERT_EQ(model.ReadWriteViewFile('R', true, viewFile), "");
    EXPECT_EQ(model.categories.size(), 2u);
    std::string info;
    EXPECT_EQ(model.GetModelInfo(info), "");
    EXPECT_NE(info.find("*** Categoria: Light ***"), std::string::npos) << info;
    model.Destroy();
    SelectTempChannel(1);

    view.Destroy();
    view.Create(false, nullptr);
    Read(view, results);
    ASSERT_EQ(view.ApplyModelFile(viewFile), "");
    ASSERT_EQ(view.LoadCategory(1), "");
    EXPECT_FALSE(view.variables[0].colored);
    EXPECT_EQ(view.VariableName(3), "T2 = T * 2");
}

// Files of older versions, written field by field with the layout of their
// version: no zoom, extents or report text in version 25, no frame flags in 3.
class OldViewFileTest : public ViewFileTest, public ::testing::WithParamInterface<int> {
  protected:
    // Writes the file by hand, in the order the reader expects. Channel 1 holds the output and
    // channel 2 serves the loads from temporary streams, so each load is followed by a switch
    // back. fileVersion tells ReadWrite which layout to use; it is set again after each load in
    // case the load changed it.
    void WriteOld(std::uint16_t version) {
        BsSelectChannel(1);
        BsOpen(BsWrite, viewFile);
        BsMark("FieldscopeVersion");
        BsWord(version);
        std::string type = "VF";
        BsString(type);
        view.fileVersion = version;
        view.ReadWrite(ViewMain::KindGlobal);
        // Of the two versions tested, 3 gets these fields and 25 does not.
        if (version < 5) {
            std::string empty;
            std::uint8_t zero = 0;
            BsString(empty);
            BsByte(zero);
            BsByte(zero);
            BsString(empty);
            BsString(empty);
            BsSkip(2);
            BsByte(zero);
        }
        // Eight numbers, 0 to 7: the first four come back as legendFrame and the rest as
        // vectorFrame, so legendFrame[3] is 3 and vectorFrame[0] is 4.
        for (int i = 0; i < 8; ++i) {
            std::int32_t v = i;
            BsInteger(v);
        }
        // Every section has to be ended, as its header carries the end offset.
        BsBeginSection("Categorias");
        std::uint16_t count = 2;
        BsWord(count);
        for (CategoriaItemType &c : view.categories) {
            BsString(c.name);
            BsString(c.flags);
        }
        BsEndSection();
        for (int c = 1; c <= 2; ++c) {
            BsSelectChannel(2);
            ASSERT_EQ(view.LoadCategory(c), "");
            BsSelectChannel(1);
            view.fileVersion = version;
            BsString(view.categoryKey);
            view.ReadWrite(ViewMain::KindCategory);
            BsBeginSection("Frames");
            count = 3;
            BsWord(count);
            for (FrameItemType &f : view.frames) {
                // A frame is listed with its stream number, its name and, from version 4 on, a
                // flag. f2 alone gets false, so the test can see whether the flag was read.
                BsWord(f.stream);
                BsString(f.name);
                if (version >= 4) {
                    bool flag = f.name != "f2";
                    BsBoolean(flag);
                }
            }
            BsEndSection();
            BsBeginSection("FramesList");
            for (int f = 1; f <= 3; ++f) {
                BsSelectChannel(2);
                ASSERT_EQ(view.LoadFrame(f), "");
                BsSelectChannel(1);
                view.fileVersion = version;
                view.ReadWrite(ViewMain::KindFrame);
            }
            BsEndSection();
        }
        BsBeginSection("PolylinesList");
        count = 0;
        BsWord(count);
        BsEndSection();
        BsBeginSection("WhatLoaded");
        // The second and third words are the displayed category and frame, so the reader has to
        // come up with category 2, frame 3.
        std::uint16_t what[4] = {1, 2, 3, 0};
        for (std::uint16_t &w : what)
            BsWord(w);
        BsEndSection();
        BsClose();
        ASSERT_TRUE(BsOk());
        // The view is still used after this, so it gets the current version back.
        view.fileVersion = ViewMain::CurrentFileVersion;
    }
};

TEST_P(OldViewFileTest, ReadsAsItsVersionSays) {
    const std::uint16_t version = std::uint16_t(GetParam());
    // This 7 must not come back: neither version stores a zoom, so the frame is read with -1.
    view.frames[0].scale = 7;
    view.AddDiagramProbe(30, 0, 0, 1, 1);
    // WriteOld loads category 1 again, so the new probe has to be stored before that; the flag
    // asks for it.
    view.storePending = true;
    WriteOld(version);
    ViewComplete old;
    old.Create(false, nullptr);
    ASSERT_EQ(old.ReadWriteViewFile('R', false, viewFile), "");
    ASSERT_EQ(old.categories.size(), 2u);
    EXPECT_EQ(old.currentCategory, 2);
    EXPECT_EQ(old.currentFrame, 3);
    EXPECT_EQ(old.legendFrame[3], 3);
    EXPECT_EQ(old.vectorFrame[0], 4);
    ASSERT_EQ(old.LoadCategory(1), "");
    ASSERT_EQ(old.frames.size(), 3u);
    for (const FrameItemType &f : old.frames) {
        EXPECT_EQ(f.scale, -1) << "fitted when shown";
        // Version 3 has no flags, so every frame counts as flagged; version 25 keeps f2's false.
        EXPECT_EQ(f.flag, version < 4 || f.name != "f2" ? 1 : 0) << f.name;
    }
    EXPECT_EQ(old.GetDiagramProbesCount(), version >= 25 ? 1 : 0);
    std::string report = "none";
    old.reportCallback = [&](const std::string &text) { report = text; };
    ASSERT_EQ(old.LoadFrame(2), "");
    // Point 2 of Heat's second frame holds 302 + 1 = 303.
    EXPECT_DOUBLE_EQ(old.PointValue(2, 0), 303);
    EXPECT_EQ(report, "none") << "no report text before version 27";
    old.Destroy();
}

// 25 and 3 lie on either side of the limits at 4 and 5 used in WriteOld.
INSTANTIATE_TEST_SUITE_P(Versions, OldViewFileTest, ::testing::Values(25, 3));


// Files the previous release wrote: block switches, limits, vector pairs and
// drawing objects in sections of their own, no legend with a category, no
// limits with a frame.
const std::string EarlierData = VIEWER_MODEL_TEST_DATA_DIR;

// What a view file holds, item by item, for comparing two readings.
std::string Holdings(ViewComplete &v) {
    std::ostringstream out;
    // Loads each category, frame and group in turn, so v is left at the last ones; the displayed
    // item has to be checked before this is called.
    for (int c = 1; c <= int(v.categories.size()); ++c) {
        EXPECT_EQ(v.LoadCategory(c), "");
        out << v.categories[std::size_t(c - 1)].name << " blocks";
        for (bool on : v.blockOn)
            out << ' ' << on;
        out << " limits";
        for (const BlockLimitsType &l : v.limits)
            out << ' ' << l.allMin[1] << ".." << l.allMax[1];
        out << " pairs";
        for (const auto &[x, y] : v.vectorPairs)
            out << " (" << x << ',' << y << ')';
        out << " frames";
        for (int f = 1; f <= int(v.frames.size()); ++f) {
            EXPECT_EQ(v.LoadFrame(f), "");
            out << ' ' << v.frames[std::size_t(f - 1)].name << ':' << v.NPoints();
        }
        out << '\n';
    }
    for (int g = 1; g <= int(v.groups.size()); ++g) {
        EXPECT_EQ(v.LoadPolyline(g), "");
        // Title and mirror mark are written without a space, as in MarksN.
        out << v.groups[std::size_t(g - 1)].title << v.groups[std::size_t(g - 1)].mirror;
        for (const PolyObjectType &o : v.objects) {
            out << " kind " << int(o.kind) << " \"" << o.title << "\" width " << o.width
                << " colour " << o.color << " points";
            // y is kept with its sign turned, so a stored 0 prints as -0.
            for (const PolyPointType &p : o.points)
                out << ' ' << p.x << ',' << p.y;
        }
        out << '\n';
    }
    return out.str();
}

TEST_F(ViewFileTest, APreviousReleasesViewFileOpensAndIsSavedInTheCurrentLayout) {
    // The first block of the first category switched off in the stored bytes.
    Bytes bytes = Contents(EarlierData + "/two_categories_earlier.vf");
    const std::size_t switches = AfterSection(bytes, "BlockState");
    // A file that can't be opened gives no bytes, the search returns 0, and the test stops here
    // before it indexes the list.
    ASSERT_NE(switches, 0u);
    // The two-byte count of blocks starts 4 bytes into the section's contents and the switches
    // follow it, so 4 + 2 is the first switch.
    ASSERT_EQ(bytes[switches + 4], 2) << "two blocks";
    bytes[switches + 4 + 2] = 0;
    const std::string earlierFile = scratch.Root() + "earlier.vf";
    Store(earlierFile, bytes);

    ViewComplete earlier;
    earlier.Create(false, nullptr);
    // The legend and reference vector keep the program's settings.
    earlier.legendFont = "Arial,9,B";
    earlier.legendVisible = true;
    earlier.refVectorVisible = true;
    ASSERT_EQ(earlier.ReadWriteViewFile('R', false, earlierFile), "");
    EXPECT_EQ(earlier.currentCategory, 1);
    EXPECT_EQ(earlier.currentFrame, 2);
    EXPECT_EQ(earlier.legendFont, "Arial,9,B");
    EXPECT_TRUE(earlier.legendVisible);
    EXPECT_TRUE(earlier.refVectorVisible);
    const std::string held = Holdings(earlier);
    // The 0 after Heat is the switch cleared above. Each category has two blocks, hence two ranges
    // of T.
    EXPECT_EQ(held, "Heat blocks 0 1 limits 300..312 301..313 pairs (T,Q) frames f1:4 f2:4\n"
                    "Light blocks 1 1 limits 1..4 2..5 pairs (T,Q) frames f1:4 f2:4\n"
                    "MarksN kind 2 \"t\" width 1 colour 255 points 0,-0 1,-1\n");

    // Saved again: the current layout, read back the same.
    const std::string saved = scratch.Root() + "saved.vf";
    ASSERT_EQ(earlier.ReadWriteViewFile('W', false, saved), "");
    earlier.Destroy();
    const Bytes written = Contents(saved);
    EXPECT_NE(AfterSection(written, "BlockOff"), 0u);
    // Reading accepts the old names, but saving must not bring them back.
    for (const char *name : {"BlockState", "VectPairs", "PolyObjects"})
        EXPECT_EQ(AfterSection(written, name), 0u) << name;
    ViewComplete back;
    back.Create(false, nullptr);
    ASSERT_EQ(back.ReadWriteViewFile('R', false, saved), "");
    EXPECT_EQ(Holdings(back), held);
    back.Destroy();
}

TEST_F(ViewFileTest, APreviousReleasesModelFileAppliesAndSummarises) {
    const std::string earlierFile = EarlierData + "/two_categories_earlier.mvf";
    // As in the other model tests, channel 2 keeps the model's streams apart from those of view.
    SelectTempChannel(2);
    ViewComplete model;
    model.Create(true, nullptr);
    ASSERT_EQ(model.ReadWriteViewFile('R', true, earlierFile), "");
    std::string info;
    EXPECT_EQ(model.GetModelInfo(info), "");
    model.Destroy();
    SelectTempChannel(1);
    EXPECT_NE(info.find("*** Categoria: Light ***"), std::string::npos) << info;
    EXPECT_NE(info.find("( T, Q )"), std::string::npos) << info;

    ASSERT_EQ(view.ApplyModelFile(earlierFile), "");
    ASSERT_EQ(view.LoadCategory(2), "");
    // The results have a single block, so a single switch is left, whatever number the model was
    // made with.
    EXPECT_EQ(view.blockOn, std::vector<bool>{true});
}

}  // namespace
}  // namespace viewer
