/*
 * Moves what the view holds between memory and numbered temporary streams: the layers carry one
 * category with one of its frames, or one polyline group, and the Store and Load methods swap
 * them. ReadWrite serves both directions, so the order of its calls is the layout of a stream;
 * WritePart and ReadPart wrap it. A category has to be loaded before its frames, since it brings
 * the list with their streams. Load errors come back as text, empty when nothing went wrong.
 */
#include "viewer/model/VvComplete.h"

#include "viewer/model/DebugProc.h"
#include "viewer/model/FileUtils.h"
#include "viewer/model/RWUtils.h"
#include "viewer/model/RdData.h"
#include "viewer/model/Utils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace viewer {

namespace {

std::string Trim(const std::string &text) {
    std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

void ViewComplete::Create(bool modelOnly, platform::IniFile *settings) {
    View3d::Create(modelOnly, settings);
    // These callbacks hold the this pointer, so the object must stay at its address as long as
    // they can be called.
    extentsSource = [this] { ComputeExtents(); };
    severalFrames = [this] { return HasSeveralFrames(); };
    progressDisplay = true;
    reportCallback = [](const std::string &) {};
}

void ViewComplete::Destroy() {
    Clear(ClearAll);
    View3d::Destroy();
}

// ClearAll also forgets the categories. At other levels this method keeps them but drops the frame
// list, so a category must be loaded again before its frames can be reached. An attached report
// window is emptied too.
void ViewComplete::Clear(int level) {
    View3d::Clear(level);
    if (level == ClearAll) {
        DeleteChannelTempFiles();
        categories.clear();
        categoryKey.clear();
        led3dFrames.clear();
    }
    frames.clear();
    pendingReport.clear();
    reportRichText.clear();
    if (reportLoad)
        reportLoad(reportRichText);
    pendingFrame = 0;
    frameNameCorner = 0;
}

void ViewComplete::ReadWrite(int kind) {
    const bool reading = BsMode() == BsRead;
    // The previous release began a category with the layers' sections.
    if (kind == KindCategory)
        earlierLayout = reading && BsSectionFollows("GParam");
    // The answer is kept in a member because the kinds read after the category have no probe of
    // their own. ReadPart resets it, as temporary streams are written in the current layout.
    const bool earlier = reading && earlierLayout;
    if (kind == KindCategory && !earlier) {
        ReadWriteBlockOff();
        // The section is opened and closed even when the limits are left unread, so that the
        // fields behind it are still found at their place.
        BsBeginSection("MinMaxBlocks");
        // A model's limits belong to other results.
        if (!reading || (!applyingModel && !modelOnly))
            ReadWriteBlockLimits(true);
        BsEndSection();
        if (fileVersion >= 5) {
            BsString(legendFont);
            BsBoolean(dynamicLegendCursor);
            BsBoolean(legendVisible);
            BsString(refVectorFont);
            BsString(refVectorWidth);
            std::int32_t sizeMode = refVectorFixedLength ? 1 : 0;
            BsInteger(sizeMode);
            refVectorFixedLength = sizeMode != 0;
            BsBoolean(refVectorVisible);
        }
    } else if (kind == KindFrame && fileVersion >= 29 && !earlier) {
        ReadWriteBlockLimits(false);
    }
    View3d::ReadWrite(kind);
    if (kind != KindFrame)
        return;
    if (reading)
        ++valuesVersion;
    if (fileVersion >= 27) {
        BsMark("ReportText");
        BsString(pendingReport);
    }
    // The rich text is always there (empty without a report window), so a file
    // reads the same whichever windows were open when it was written.
    BsMark("Report");
    const bool writing = BsMode() == BsWrite;
    if (writing && reportSave)
        reportRichText = reportSave();
    BsBlob(reportRichText);
    // A frame stored without a report leaves the window to the delivered text.
    if (!writing && reportLoad && !reportRichText.isEmpty())
        reportLoad(reportRichText);
}

// The letters are added in a fixed order, so equal settings give equal text: symmetric with
// differing frames is "AF". The text also begins the category key that ApplyModel compares.
std::string ViewComplete::CategoryFlags() const {
    std::string flags;
    if (symmetric)
        flags += 'A';
    if (radiationPattern)
        flags += 'D';
    if (framesDiffer)
        flags += 'F';
    return flags;
}

// The reverse of CategoryFlags: a missing letter switches its setting off, and other letters are
// ignored.
void ViewComplete::ApplyCategoryFlags(const std::string &flags) {
    symmetric = flags.find('A') != std::string::npos;
    radiationPattern = flags.find('D') != std::string::npos;
    framesDiffer = flags.find('F') != std::string::npos;
}

// The key goes in front of the category data, so that ApplyModel can read it alone. Setting
// fileVersion makes the version tests in ReadWrite choose the current layout.
void ViewComplete::WritePart(std::uint16_t stream, int kind) {
    BsOpenTemp(BsWrite, stream);
    fileVersion = CurrentFileVersion;
    if (kind == KindCategory)
        BsString(categoryKey);
    if (kind == KindFrames)
        ReadWriteFramesList();
    else
        ReadWrite(kind);
    BsClose();
}

// Must mirror WritePart call for call. Reading a category therefore also replaces categoryKey by
// the one in the stream.
void ViewComplete::ReadPart(std::uint16_t stream, int kind) {
    BsOpenTemp(BsRead, stream);
    fileVersion = CurrentFileVersion;
    earlierLayout = false;
    if (kind == KindCategory)
        BsString(categoryKey);
    if (kind == KindFrames)
        ReadWriteFramesList();
    else
        ReadWrite(kind);
    BsClose();
    if (!BsOk())
        FatalError(BsErrorText());
}

void ViewComplete::ReadWriteFramesList() {
    const bool reading = BsMode() == BsRead;
    BsBeginSection("Frames");
    std::uint16_t count = std::uint16_t(frames.size());
    BsWord(count);
    if (reading) {
        frames.clear();
        // Nothing is allocated from a count beyond the table.
        if (count > MaxFrames)
            BsSetError(BsBadFormat);
    }
    for (int i = 0; i < count && BsOk(); ++i) {
        // A frame being read is built in scratch and joins the list once its fields came through,
        // so an error midway adds no half-filled entry. When writing, f refers to the stored frame
        // directly.
        FrameItemType scratch;
        FrameItemType &f = reading ? scratch : frames[std::size_t(i)];
        BsWord(f.stream);
        BsString(f.name);
        bool flag = f.flag != 0;
        if (fileVersion >= 4)
            BsBoolean(flag);
        f.flag = flag ? 1 : 0;
        // Older files have no zoom of their own: the frame is fitted when shown.
        if (fileVersion >= 26) {
            BsSingle(f.scale);
            BsSingle(f.xOffset);
            BsSingle(f.yOffset);
        }
        if (fileVersion >= 28)
            for (float &e : f.extents)
                BsSingle(e);
        if (reading && BsOk())
            frames.push_back(std::move(scratch));
    }
    BsEndSection();
    // AddFrame compares with lastFrameExtents, so a frame added after loading is measured against
    // the last one in the list.
    if (reading && !frames.empty())
        std::copy(frames.back().extents, frames.back().extents + 4, lastFrameExtents);
}

// The limit is tested before Clear, so a refused category leaves the view as it was. The two
// streams are just numbers until StoreCategory writes them.
void ViewComplete::AddCategory(const std::string &name) {
    if (int(categories.size()) >= MaxCategories)
        throw std::length_error("Too many categories.");
    CategoriaItemType category;
    category.name = name;
    Clear(ClearData);
    category.viewStream = NewTempNumber();
    category.framesStream = NewTempNumber();
    categories.push_back(category);
    currentCategory = std::uint16_t(categories.size());
    currentFrame = 0;
    contentKind = ContentResults;
}

// Takes flags and key from the current settings, so category n must be the one in the layers. A
// symmetric category called Gain, with the other flags off, gets the key "A|Gain".
void ViewComplete::StoreCategory(int n) {
    if (n < 1 || n > int(categories.size()))
        return;
    CategoriaItemType &category = categories[std::size_t(n - 1)];
    category.flags = CategoryFlags();
    categoryKey = category.flags + "|" + category.name;
    if (category.viewStream == 0)
        category.viewStream = NewTempNumber();
    if (category.framesStream == 0)
        category.framesStream = NewTempNumber();
    WritePart(category.viewStream, KindCategory);
    WritePart(category.framesStream, KindFrames);
}

void ViewComplete::StoreFrame(int n) {
    if (n < 1 || n > int(frames.size()))
        return;
    WritePart(frames[std::size_t(n - 1)].stream, KindFrame);
}

void ViewComplete::StorePolyline(int n) {
    if (n < 1 || n > int(groups.size()))
        return;
    PolyGroupType &group = groups[std::size_t(n - 1)];
    // A first store assigns the stream and sets scale to -1, the mark for a view that the next
    // full redraw has to fit.
    if (group.stream == 0) {
        group.stream = NewTempNumber();
        scale = -1;
    }
    WritePart(group.stream, KindPolylines);
}

// With no current frame, StoreFrame ignores the number 0 and the category alone is stored. An
// exception skips the last line and leaves storePending set, so the change is not taken for saved.
void ViewComplete::StoreCurrent() {
    if (contentKind == ContentResults) {
        StoreFrame(currentFrame);
        StoreCategory(currentCategory);
    } else if (contentKind == ContentPolylines) {
        StorePolyline(currentGroup);
    }
    storePending = false;
}

// Zoom is kept per frame only when the frames differ in extents. It goes into the list in memory
// and reaches a stream with the next StoreCategory.
void ViewComplete::SaveFrameZoom() {
    if (contentKind != ContentResults || !framesDiffer || currentFrame < 1 ||
        currentFrame > frames.size())
        return;
    FrameItemType &f = frames[std::size_t(currentFrame - 1)];
    f.scale = scale;
    f.xOffset = xOffset;
    f.yOffset = yOffset;
}

void ViewComplete::DeleteCategoryStreams() {
    for (CategoriaItemType &category : categories)
        if (category.viewStream != 0)
            ReleaseTempNumber(category.viewStream);
}

// Numbers are clamped to the lists as they are now: frame 7 of 5 becomes 5. The category goes
// first, as it brings the frame list that the second clamp needs.
void ViewComplete::RestoreDisplayedItem(std::uint8_t kind, int category, int frame, int group) {
    if (kind == ContentPolylines) {
        LoadPolyline(group);
        return;
    }
    if (categories.empty())
        return;
    category = std::clamp(category, 1, int(categories.size()));
    if (!LoadCategory(category).empty() || frames.empty())
        return;
    LoadFrame(std::clamp(frame, 1, int(frames.size())));
}

// Tries each released stream as a model for the categories with the same flags and name. The
// layers serve as workspace, so the item shown before is noted here and loaded again afterwards.
// An empty result means success.
std::string ViewComplete::ApplyModel() {
    const std::uint8_t kind = contentKind;
    const int category = currentCategory, frame = currentFrame, group = currentGroup;
    int applied = 0;
    std::vector<std::string> notRecounted;
    if (waitPanel)
        waitPanel("Analyzing model...");
    ++fileWork;
    try {
        std::string released = GetReleasedTempNumbers();
        std::size_t start = 0;
        while (start < released.size()) {
            std::size_t comma = released.find(',', start);
            if (comma == std::string::npos)
                comma = released.size();
            std::int32_t number = 0;
            TokenToInt(released.substr(start, comma - start), number);
            start = comma + 1;
            if (number <= 0 || number > 65535)
                continue;
            BsOpenTemp(BsRead, std::uint16_t(number));
            std::string modelKey;
            BsString(modelKey);
            BsRelease();
            for (CategoriaItemType &c : categories) {
                if (c.flags + "|" + c.name != modelKey || c.viewStream == 0)
                    continue;
                ++applied;
                const std::string name = c.name;
                // The category is read first and the model on top, so what the model pass leaves
                // out, such as the all-frames limits, stays the category's own.
                ReadPart(c.viewStream, KindCategory);
                modelUserVariables.clear();
                applyingModel = true;
                ReadPart(std::uint16_t(number), KindCategory);
                applyingModel = false;
                if (!modelUserVariables.empty()) {
                    const std::string definitions = modelUserVariables;
                    currentCategory = std::uint16_t(&c - categories.data() + 1);
                    ReadPart(c.framesStream, KindFrames);
                    if (waitPanel)
                        waitPanel("Counting...");
                    ApplyModelVariables(definitions, notRecounted);
                    // The model's settings win over those the counts left.
                    applyingModel = true;
                    ReadPart(std::uint16_t(number), KindCategory);
                    applyingModel = false;
                }
                // Name and key are set from the category's own values, so it is written back under
                // the identity it had.
                c.name = name;
                categoryKey = c.flags + "|" + c.name;
                WritePart(c.viewStream, KindCategory);
            }
        }
    } catch (const FatalErrorException &e) {
        // The exception may have come while applyingModel was set; left on, it would make later
        // category reads skip their limits. fileWork has to go down on this path as well.
        applyingModel = false;
        --fileWork;
        if (waitPanel)
            waitPanel("");
        return LoadFailed(e.what());
    }
    --fileWork;
    // Nothing was read into the layers when no category matched.
    if (applied > 0)
        RestoreDisplayedItem(kind, category, frame, group);
    DeleteReleasedTempFiles();
    if (waitPanel)
        waitPanel("");
    if (applied == 0)
        return "Can't apply model.";
    if (notRecounted.size() == 1)
        return "Can't recount variable \"" + notRecounted[0] + "\".";
    if (!notRecounted.empty()) {
        std::string names;
        for (const std::string &n : notRecounted)
            names += (names.empty() ? "" : ",") + n;
        return "Can't recount variables:\r\"" + names + "\".";
    }
    return "";
}

// The qualified call below reaches the base version; without ViewBlocks:: the method would call
// itself.
void ViewComplete::ComputeExtents() {
    extentsFirst = true;
    if (contentKind == ContentPolylines)
        ComputeObjectExtents();
    else
        ViewBlocks::ComputeExtents();
}

void ViewComplete::AddFrame(const std::string &frameName) {
    std::string name = Trim(frameName);
    if (name.empty())
        name = "Frame " + std::to_string(frames.size());
    if (int(frames.size()) >= MaxFrames)
        throw std::length_error("Too many frames.");
    ComputeExtents();
    if (frames.empty()) {
        framesDiffer = false;
    } else if (!framesDiffer) {
        // Frames differ when an edge has moved by more than 1 % of the previous frame's width or
        // height. With a width of 200 the tolerance is 2, so an edge going from 200 to 203 counts
        // and one going to 201 does not. Once set, the flag is not cleared by later similar
        // frames.
        const float *last = lastFrameExtents;
        float width = last[2] - last[0], height = last[3] - last[1];
        framesDiffer = std::abs(extents[0] - last[0]) > width / 100 ||
                       std::abs(extents[2] - last[2]) > width / 100 ||
                       std::abs(extents[1] - last[1]) > height / 100 ||
                       std::abs(extents[3] - last[3]) > height / 100;
    }
    FrameItemType frame;
    frame.stream = NewTempNumber();
    frame.name = name;
    for (int i = 0; i < 4; ++i)
        frame.extents[i] = lastFrameExtents[i] = extents[i];
    frames.push_back(frame);
    currentFrame = std::uint16_t(frames.size());
    contentKind = ContentResults;
    // The frame's data is written at once, but its list entry reaches a stream only through
    // StoreCategory.
    StoreFrame(currentFrame);
}

// While reading is on, the text stays pending for a later call; otherwise it is handed over once
// and then dropped, with or without a callback.
void ViewComplete::DeliverReport() {
    if (reading || pendingReport.empty())
        return;
    if (reportCallback)
        reportCallback(pendingReport);
    pendingReport.clear();
}

std::string ViewComplete::LoadFailed(const std::string &message) {
    // What is left in the layers may be half read: show nothing rather than that.
    BsRelease();
    Clear(ClearData);
    // With the kind at none and the numbers at 0, a later StoreCurrent writes nothing and cannot
    // overwrite stored items with the emptied layers.
    contentKind = ContentNone;
    currentCategory = currentFrame = currentGroup = 0;
    return message;
}

// Turns the exception into text for the load methods. Unlike LoadFailed it does not clear the
// layers, so unsaved content survives a failed save.
std::string ViewComplete::TryStoreCurrent() {
    try {
        StoreCurrent();
    } catch (const FatalErrorException &e) {
        return e.what();
    }
    return "";
}

std::string ViewComplete::LoadCategory(int n) {
    if (n < 1 || n > int(categories.size()))
        return "";
    // Unsaved changes are stored first, as the reads below replace the layers; if that fails,
    // loading is given up.
    if (std::string error = storePending ? TryStoreCurrent() : ""; !error.empty())
        return error;
    try {
        ReadPart(categories[std::size_t(n - 1)].viewStream, KindCategory);
        ApplyCategoryFlags(categories[std::size_t(n - 1)].flags);
        ReadPart(categories[std::size_t(n - 1)].framesStream, KindFrames);
        currentCategory = std::uint16_t(n);
        contentKind = ContentResults;
        DeliverReport();
    } catch (const FatalErrorException &e) {
        return LoadFailed(e.what());
    }
    return "";
}

std::string ViewComplete::LoadFrame(int n) {
    if (n < 1 || n > int(frames.size()))
        return "";
    if (std::string error = storePending ? TryStoreCurrent() : ""; !error.empty())
        return error;
    try {
        // Runs before currentFrame changes, since it saves the zoom under the number of the frame
        // being left.
        SaveFrameZoom();
        ReadPart(frames[std::size_t(n - 1)].stream, KindFrame);
        vectorLengthsStale = true;
        currentFrame = std::uint16_t(n);
        contentKind = ContentResults;
        lastFoundCell = 0;
        // The limits came with the category: make this frame's its own.
        if (NCells() > 0)
            UpdateBlockLimits(0);
        // Labels showing values read them at their pointers in this frame.
        UpdateAllTextValues();
        if (framesDiffer) {
            const FrameItemType &f = frames[std::size_t(n - 1)];
            // A negative scale says that no zoom was saved for this frame. If the frames do not
            // differ, the current zoom carries over.
            if (f.scale >= 0) {
                scale = f.scale;
                xOffset = f.xOffset;
                yOffset = f.yOffset;
            } else {
                // Fitted by the next full redraw.
                scale = -1;
            }
        }
        DeliverReport();
    } catch (const FatalErrorException &e) {
        return LoadFailed(e.what());
    }
    return "";
}

// A group whose stream is 0 has not been stored yet, so there is nothing to load; the empty text
// returned is the same as on success.
std::string ViewComplete::LoadPolyline(int n) {
    if (n < 1 || n > int(groups.size()) || groups[std::size_t(n - 1)].stream == 0)
        return "";
    if (std::string error = storePending ? TryStoreCurrent() : ""; !error.empty())
        return error;
    try {
        ReadPart(groups[std::size_t(n - 1)].stream, KindPolylines);
        currentGroup = std::uint16_t(n);
        contentKind = ContentPolylines;
    } catch (const FatalErrorException &e) {
        return LoadFailed(e.what());
    }
    return "";
}

void ViewComplete::MakeCategoryFramesThreeD() {
    if (threeD)
        return;
    // What the layers hold goes aside in a scratch stream of its own.
    const std::uint16_t scratch = NewTempNumber();
    WritePart(scratch, KindFrame);
    for (const FrameItemType &f : frames) {
        // The frame is read with the switch off and written with it on. It goes off again on each
        // turn because the write before left it on.
        threeD = false;
        ReadPart(f.stream, KindFrame);
        threeD = true;
        WritePart(f.stream, KindFrame);
    }
    threeD = true;
    ReadPart(scratch, KindFrame);
    std::remove(TempFileName(scratch).c_str());
}

void ViewComplete::ShowReadProgress() {
    if (!progressDisplay || progress == nullptr)
        return;
    float fraction = viewer::ReadProgress();
    // Separate timers hold the bar to one update per 100 ticks and the title to one per 200,
    // however often this is called. The title shows a rounded percentage: 0.256 becomes 26.
    if (TicksPassed(barTick, 100)) {
        barTick = GetTicks();
        progress->ShowBar(fraction);
    }
    if (TicksPassed(titleTick, 200)) {
        titleTick = GetTicks();
        progress->ShowTitle("View", int(std::lround(fraction * 100)));
    }
}

}  // namespace viewer
