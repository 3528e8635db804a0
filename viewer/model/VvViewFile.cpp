// View files (".vf": a whole result with its display settings) and model files
// (".mvf": the display settings of each category only). The file is channel 1
// of the stream; the parked categories, frames and groups move between it and
// their temporary streams on channel 2, through the same layer parts.

#include "viewer/model/DebugProc.h"
#include "viewer/model/FileUtils.h"
#include "viewer/model/RWUtils.h"
#include "viewer/model/Utils.h"
#include "viewer/model/VvComplete.h"

#include <algorithm>

namespace viewer {

namespace {

// Writes and reads view and model files, and applies a model file to an open view.
// ReadWriteViewFile is the entry: it sets up both channels, runs WriteViewFile or ReadViewFile,
// and turns a fatal error into the returned text. The layers serve as a working buffer: writing
// fetches each parked part into them and sends it to the file, reading fills them from the file
// and parks the part. Both directions must therefore handle sections and fields in the same order,
// and the displayed item has to be loaded again afterwards.
constexpr std::uint16_t FileChannel = 1;
constexpr std::uint16_t TempChannel = 2;

// Selects the temporary-stream channel for the life of a file operation.
class ChannelScope {
  public:
    ChannelScope() { BsSelectChannel(TempChannel); }
    // Releases both channels however the operation ends, an exception included, and leaves the
    // file channel selected.
    ~ChannelScope() {
        BsSelectChannel(TempChannel);
        BsRelease();
        BsSelectChannel(FileChannel);
        BsRelease();
    }
    ChannelScope(const ChannelScope &) = delete;
    ChannelScope &operator=(const ChannelScope &) = delete;
};

}  // namespace

void ViewComplete::ReadWriteData(int kind, std::uint16_t version) {
    ++fileWork;
    // Version 0 stands for the current layout.
    fileVersion = version == 0 ? CurrentFileVersion : version;
    // The key goes ahead of the category part; WriteViewFile and ReadViewFile keep the same order
    // in the file.
    if (kind == KindCategory)
        BsString(categoryKey);
    if (kind == KindFrames)
        ReadWriteFramesList();
    else
        ReadWrite(kind);
    --fileWork;
}

void ViewComplete::ParkPart(std::uint16_t stream, int kind) {
    // The version of the file being read is put back after the part is written, so the next read
    // from the file still follows its own layout.
    const std::uint16_t version = fileVersion;
    BsSelectChannel(TempChannel);
    WritePart(stream, kind);
    BsSelectChannel(FileChannel);
    fileVersion = version;
}

void ViewComplete::FetchPart(std::uint16_t stream, int kind) {
    BsSelectChannel(TempChannel);
    ReadPart(stream, kind);
    BsSelectChannel(FileChannel);
    // Parts are fetched here in order to be written out again, and the file is written in the
    // current layout.
    fileVersion = CurrentFileVersion;
}

void ViewComplete::ShowFileProgress(float fraction) {
    // Redraws the bar only after 100 ticks have passed, so frequent calls from the frame loops
    // stay cheap.
    if (!progressDisplay || progress == nullptr || !TicksPassed(barTick, 100))
        return;
    barTick = GetTicks();
    progress->ShowBar(fraction);
}

std::string ViewComplete::ReadWriteViewFile(char direction, bool model,
                                            const std::string &fileName) {
    std::string error;
    ++fileWork;
    const bool wasReading = reading;
    reading = true;
    try {
        // The scope ends within the try block, so both channels are released before an error is
        // handled or the displayed item is loaded.
        ChannelScope channels;
        if (direction == 'W')
            error = WriteViewFile(model, fileName);
        else
            error = ReadViewFile(model, fileName);
    } catch (const FatalErrorException &e) {
        error = e.what();
    }
    reading = wasReading;
    --fileWork;
    if (direction == 'R' && !error.empty() && BsStatus() == 0) {
        // A lost temporary stream: nothing half read is shown.
        LoadFailed(error);
    }
    // ReadViewFile has left the numbers of the item to show in the loaded fields. A model-only
    // view has nothing to display.
    if (direction == 'R' && error.empty() && !modelOnly)
        RestoreDisplayedItem(loadedKind, loadedCategory, loadedFrame, loadedGroup);
    return error;
}

void ViewComplete::ReadWriteHeader(bool model) {
    const bool writing = BsMode() == BsWrite;
    BsMark("FieldscopeVersion");
    std::uint16_t version = CurrentFileVersion;
    BsWord(version);
    fileVersion = version == 0 ? CurrentFileVersion : version;
    std::string type = model ? "MD" : "VF";
    BsString(type);
    // A model read accepts either type, so settings can also be taken from a whole view file;
    // ReadViewFile then reads neither its frames nor its groups.
    if (!writing && !model && type != "VF")
        BsSetError(BsBadType);
    ReadWrite(KindGlobal);
    if (fileVersion < 5) {
        // Fields of an old layout that nothing uses any more.
        BsSkipString();
        BsSkip(2);
        BsSkipString();
        BsSkipString();
        BsSkip(3);
    }
    for (std::int32_t &v : legendFrame)
        BsInteger(v);
    for (std::int32_t &v : vectorFrame)
        BsInteger(v);
}

std::string ViewComplete::WriteViewFile(bool model, const std::string &fileName) {
    // The layers are about to be reused for each parked part, so the current item is stored first.
    // Its kind and numbers are kept in locals for the WhatLoaded section and for the reload at the
    // end.
    StoreCurrent();
    const std::uint8_t kind = contentKind;
    const int category = currentCategory, frame = currentFrame, group = currentGroup;
    // The stream replaces the old file only by a complete new one on close.
    BsSelectChannel(FileChannel);
    BsOpen(BsWrite, fileName);
    fileVersion = CurrentFileVersion;
    try {
        ReadWriteHeader(model);
        BsBeginSection("Categorias");
        std::uint16_t count = std::uint16_t(categories.size());
        BsWord(count);
        for (CategoriaItemType &c : categories) {
            BsString(c.name);
            BsString(c.flags);
        }
        BsEndSection();
        std::size_t written = 0, total = 0;
        // The layers hold one frames list at a time, so the lists are fetched once to count the
        // frames for the progress bar and again to write them.
        for (CategoriaItemType &c : categories) {
            FetchPart(c.framesStream, KindFrames);
            total += frames.size();
        }
        for (CategoriaItemType &c : categories) {
            FetchPart(c.viewStream, KindCategory);
            FetchPart(c.framesStream, KindFrames);
            // Clearing the list before it is written gives a model file an empty one and skips the
            // frame loop.
            if (model)
                frames.clear();
            BsString(categoryKey);
            ReadWrite(KindCategory);
            ReadWriteFramesList();
            BsBeginSection("FramesList");
            // The loop runs over the member list itself, so loading a KindFrame part must leave
            // frames untouched.
            for (const FrameItemType &f : frames) {
                FetchPart(f.stream, KindFrame);
                ReadWrite(KindFrame);
                ShowFileProgress(float(++written) / float(std::max<std::size_t>(total, 1)));
            }
            // A category without frames still has one frame part in a view file; ReadViewFile
            // expects it under the same condition.
            if (frames.empty() && !model)
                ReadWrite(KindFrame);
            BsEndSection();
        }
        BsBeginSection("PolylinesList");
        if (!model) {
            count = std::uint16_t(groups.size());
            BsWord(count);
            for (PolyGroupType &g : groups) {
                BsString(g.title);
                BsChar(g.mirror);
            }
            // The parts follow the table of titles in the same order, which is how the reader
            // matches them to groups.
            for (const PolyGroupType &g : groups) {
                if (g.stream != 0)
                    FetchPart(g.stream, KindPolylines);
                ReadWrite(KindPolylines);
            }
        }
        BsEndSection();
        BsBeginSection("WhatLoaded");
        if (!model) {
            std::uint16_t what = kind, c = std::uint16_t(category), f = std::uint16_t(frame),
                          g = std::uint16_t(group);
            BsWord(what);
            BsWord(c);
            BsWord(f);
            BsWord(g);
        }
        BsEndSection();
        // The state is taken before the close and asked again after it, so a failure in either is
        // reported.
        const bool ok = BsOk();
        BsClose();
        if (!ok || !BsOk())
            throw FatalErrorException(BsErrorText().empty() ? "I/O error." : BsErrorText());
    } catch (...) {
        // FetchPart may have thrown with the temporary channel selected, so the file channel is
        // chosen again before its stream is released.
        BsSelectChannel(FileChannel);
        BsRelease();
        RestoreDisplayedItem(kind, category, frame, group);
        throw;
    }
    RestoreDisplayedItem(kind, category, frame, group);
    return "";
}

std::string ViewComplete::ReadViewFile(bool model, const std::string &fileName) {
    Clear(ClearAll);
    BsSelectChannel(FileChannel);
    BsOpen(BsRead, fileName);
    ReadWriteHeader(model);
    BsBeginSection("Categorias");
    std::uint16_t count = 0;
    BsWord(count);
    // Nothing is allocated from a count beyond the table.
    if (count > MaxCategories)
        BsSetError(BsBadFormat);
    // Categories wait in a local list; each joins the member list only after its own parts have
    // been read without error.
    std::vector<CategoriaItemType> read;
    for (std::uint16_t i = 0; i < count && BsOk(); ++i) {
        CategoriaItemType c;
        BsString(c.name);
        BsString(c.flags);
        read.push_back(std::move(c));
    }
    BsEndSection();
    const std::uint16_t version = fileVersion;
    for (CategoriaItemType &c : read) {
        if (!BsOk())
            break;
        fileVersion = version;
        BsString(categoryKey);
        ReadWrite(KindCategory);
        ReadWriteFramesList();
        BsBeginSection("FramesList");
        // With the list emptied, a model read takes no frame parts.
        if (model)
            frames.clear();
        for (FrameItemType &f : frames) {
            if (!BsOk())
                break;
            fileVersion = version;
            ReadWrite(KindFrame);
            f.stream = NewTempNumber();
            ParkPart(f.stream, KindFrame);
            ShowFileProgress(BsProgress(FileChannel));
        }
        if (frames.empty() && !model && BsOk()) {
            fileVersion = version;
            ReadWrite(KindFrame);
        }
        BsEndSection();
        if (!BsOk())
            break;
        // Runs while the category is in the layers and before it is parked, so that what the flags
        // change there is parked too.
        ApplyCategoryFlags(c.flags);
        c.viewStream = NewTempNumber();
        c.framesStream = NewTempNumber();
        categories.push_back(c);
        currentCategory = std::uint16_t(categories.size());
        ParkPart(c.viewStream, KindCategory);
        // Parked after the frame loop, because WriteViewFile later finds the frames through the
        // stream numbers held in this list.
        ParkPart(c.framesStream, KindFrames);
    }
    fileVersion = version;
    BsBeginSection("PolylinesList");
    if (!model && BsOk()) {
        BsWord(count);
        if (count > MaxGroups)
            BsSetError(BsBadFormat);
        for (std::uint16_t i = 0; i < count && BsOk(); ++i) {
            PolyGroupType g;
            BsString(g.title);
            BsChar(g.mirror);
            groups.push_back(g);
        }
        for (PolyGroupType &g : groups) {
            if (!BsOk())
                break;
            fileVersion = version;
            ReadWrite(KindPolylines);
            g.stream = NewTempNumber();
            ParkPart(g.stream, KindPolylines);
        }
    }
    BsEndSection();
    BsBeginSection("WhatLoaded");
    loadedKind = ContentNone;
    loadedCategory = loadedFrame = loadedGroup = 0;
    if (!model) {
        std::uint16_t what = 0, c = 0, f = 0, g = 0;
        BsWord(what);
        BsWord(c);
        BsWord(f);
        BsWord(g);
        if (what > ContentPolylines)
            BsSetError(BsBadFormat);
        loadedKind = std::uint8_t(what);
        loadedCategory = c, loadedFrame = f, loadedGroup = g;
    }
    BsEndSection();
    fileVersion = CurrentFileVersion;
    earlierLayout = false;
    BsClose();
    if (!BsOk())
        return BsErrorText();
    // The layers hold the last part read; what is shown is loaded again.
    Clear(ClearData);
    // Nothing counts as current until ReadWriteViewFile restores the item named by the loaded
    // fields.
    contentKind = ContentNone;
    currentCategory = currentFrame = currentGroup = 0;
    return "";
}

std::string ViewComplete::GetModelInfo(std::string &info) {
    std::vector<std::string> lines;
    ++fileWork;
    try {
        for (const CategoriaItemType &c : categories) {
            ReadPart(c.viewStream, KindCategory);
            if (categories.size() > 1 || !c.name.empty())
                lines.insert(lines.end(), {"*** Categoria: " + c.name + " ***", " "});
            lines.insert(lines.end(),
                         {symmetric ? "Picture is symmetric." : "Picture is not symmetric.", " ",
                          ParamsReport(), " ", VectorsReport(), " "});
        }
    } catch (const FatalErrorException &e) {
        --fileWork;
        return LoadFailed(e.what());
    }
    --fileWork;
    // Replaced only after all categories were read, so a failure leaves the caller's text as it
    // was.
    info.clear();
    for (const std::string &line : lines)
        info += (info.empty() ? "" : "\n") + line;
    return "";
}

std::string ViewComplete::ApplyModelFile(const std::string &fileName) {
    std::string error;
    SelectTempChannel(2);
    {
        // The model is read into a separate view, so a file that fails to load returns before this
        // view is stored or changed.
        ViewComplete modelView;
        modelView.Create(true, settings);
        error = modelView.ReadWriteViewFile('R', true, fileName);
        if (error.empty())
            modelView.DeleteCategoryStreams();
        modelView.Destroy();
    }
    SelectTempChannel(1);
    if (!error.empty()) {
        DeleteReleasedTempFiles();
        return error;
    }
    StoreCurrent();
    return ApplyModel();
}

}  // namespace viewer
