// The geometry library as the hub drives it: the Gm exports of libGeometry.so and
// libRotashape.so from the program folder, and of copies of libGeometry.so beside
// fake neighbours (Dialog, Materials, LED) that record what reaches them.

#include "geometry/editor/GeometryExports.h"
#include "outside/dialog/DialogExports.h"
#include "solver/run/BeamcoreExports.h"
#include "geometry/model/DwComplete.h"
#include "platform/SharedLibrary.h"
#include "platform/testing/FileSizeLimit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <elf.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

namespace {

const char16_t *Wide(const QString &text) { return reinterpret_cast<const char16_t *>(text.utf16()); }

QByteArray ReadAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The stretch of a project file from a section line up to the next line given.
QByteArray Stretch(const QByteArray &text, const QByteArray &from, const QByteArray &to) {
    const qsizetype start = text.indexOf(from + "\r\n");
    qsizetype end = start;
    do
        end = text.indexOf("\n" + to, end + 1);
    while (end >= 0 && end + 1 + to.size() < text.size() && !QByteArray("\r\n").contains(text[end + 1 + to.size()]));
    return start < 0 || end < 0 ? QByteArray() : text.mid(start, end + 1 - start);
}

// One loaded geometry library with its exports. Libraries stay loaded for the whole
// test program, since their pages and documents live until they are unloaded.
struct GeometryLibrary {
    explicit GeometryLibrary(const std::string &path) {
        std::string error;
        EXPECT_TRUE(library.Load(path, &error)) << error;
        open = library.Function<GmOpenGeometryEditorFn>("GmOpenGeometryEditor");
        close = library.Function<GmCloseGeometryEditorFn>("GmCloseGeometryEditor");
        makeNew = library.Function<GmMakeNewGeometryFn>("GmMakeNewGeometry");
        changes = library.Function<GmGetNChangesFn>("GmGetNChanges");
        showPage = library.Function<GmOnShowPageFn>("GmOnShowPage");
        showPageLed = library.Function<GmOnShowPageLedFn>("GmOnShowPageLed");
        load = library.Function<GmLoadFromFileFn>("GmLoadFromFile");
        save = library.Function<GmSaveToFileFn>("GmSaveToFile");
        check = library.Function<GmCheckDataFn>("GmCheckData");
        version = library.Function<GmGetVersionFn>("GmGetVersion");
        materialUsed = library.Function<GmIsMaterialUsedFn>("GmIsMaterialUsed");
        renameMaterial = library.Function<GmRenameMaterialFn>("GmRenameMaterial");
        exportText = library.Function<GmExportToTextFileFn>("GmExportToTextFile");
        EXPECT_TRUE(open && close && makeNew && changes && showPage && showPageLed && load && save && check &&
                    version && materialUsed && renameMaterial && exportText);
    }

    std::int32_t Load(const QString &file, const QString &section) { return load(Wide(file), Wide(section)); }
    // The sections a save appends to a fresh file.
    QByteArray Saved(const QString &file, const QString &section) {
        QFile::remove(file);
        EXPECT_EQ(save(Wide(file), Wide(section)), 1);
        return ReadAll(file);
    }

    platform::SharedLibrary library;
    GmOpenGeometryEditorFn open = nullptr;
    GmCloseGeometryEditorFn close = nullptr;
    GmMakeNewGeometryFn makeNew = nullptr;
    GmGetNChangesFn changes = nullptr;
    GmOnShowPageFn showPage = nullptr;
    GmOnShowPageLedFn showPageLed = nullptr;
    GmLoadFromFileFn load = nullptr;
    GmSaveToFileFn save = nullptr;
    GmCheckDataFn check = nullptr;
    GmGetVersionFn version = nullptr;
    GmIsMaterialUsedFn materialUsed = nullptr;
    GmRenameMaterialFn renameMaterial = nullptr;
    GmExportToTextFileFn exportText = nullptr;
};

GeometryLibrary &Lamp() {
    static GeometryLibrary *library = new GeometryLibrary(LUCIDRA_BIN_DIR "/libGeometry.so");
    return *library;
}

GeometryLibrary &Dice() {
    static GeometryLibrary *library = new GeometryLibrary(LUCIDRA_BIN_DIR "/libRotashape.so");
    return *library;
}

// The folder of this process's library copies, named by the process. The copies
// stay loaded to the end, so the folder goes when the program ends; a forked child
// that exits looks for a folder of its own number and leaves its parent's alone.
std::filesystem::path CopiesPath() {
    return std::filesystem::temp_directory_path() / ("geometry_editor_copies_" + std::to_string(::getpid()));
}

QString CopiesFolder() {
    static const QString path = [] {
        std::filesystem::remove_all(CopiesPath());
        std::filesystem::create_directories(CopiesPath());
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(CopiesPath(), ignored);
        });
        return QString::fromStdString(CopiesPath().string());
    }();
    return path;
}

// Copies of libGeometry.so and libRotashape.so in a folder of their own with the
// chosen fake neighbours.
struct FakeFolder {
    // neighbours: names of the fakes folder, or "partial/LED" for an LED library without LdGetNChanges.
    // The real block-parameter editor libraries always come along.
    explicit FakeFolder(const std::set<QString> &neighbours) {
        EXPECT_TRUE(folder.isValid());
        for (const QString name : {"libGeometry.so", "libRotashape.so", "libBlocktune.so", "libBlockpeek.so"})
            EXPECT_TRUE(QFile::copy(QStringLiteral(LUCIDRA_BIN_DIR "/") + name, Path(name)));
        for (const QString &name : neighbours)
            EXPECT_TRUE(QFile::copy(QStringLiteral(GEOMETRY_FAKES_DIR "/") + FakeFile(name),
                                    Path("lib" + name.section('/', -1) + ".so")));
        // Loaded first, so the library binds the same instances.
        if (neighbours.count("Dialog")) dialog.Load(Path("libDialog.so").toStdString());
        if (neighbours.count("LED")) led.Load(Path("libLED.so").toStdString());
        if (neighbours.count("Materials")) materials.Load(Path("libMaterials.so").toStdString());
        geometry = std::make_unique<GeometryLibrary>(Path("libGeometry.so").toStdString());
        dice = std::make_unique<GeometryLibrary>(Path("libRotashape.so").toStdString());
    }
    QString Path(const QString &name) const { return folder.filePath(name); }
    static QString FakeFile(const QString &name) {
        const QString folderPart = name.contains('/') ? name.section('/', 0, -2) + '/' : QString();
        return folderPart + "lib" + name.section('/', -1) + ".so";
    }
    // "kind|caption|text" of the last box that reached the fake Dialog.
    QString LastBox() const {
        auto last = dialog.Function<const char16_t *(*)()>("FakeLastBox");
        return last ? QString::fromUtf16(last()) : QString();
    }
    std::int32_t BoxCount() const {
        auto count = dialog.Function<std::int32_t (*)()>("FakeBoxCount");
        return count ? count() : -1;
    }
    void SetLedTypes(const QString &list) {
        auto set = led.Function<void (*)(const char16_t *)>("FakeSetList");
        ASSERT_TRUE(set);
        set(Wide(list));
    }

    void SetMaterials(const QString &list) {
        auto set = materials.Function<void (*)(const char16_t *)>("FakeSetList");
        ASSERT_TRUE(set);
        set(Wide(list));
    }

    QTemporaryDir folder{CopiesFolder() + QStringLiteral("/fakes-XXXXXX")};
    platform::SharedLibrary dialog;
    platform::SharedLibrary led;
    platform::SharedLibrary materials;
    std::unique_ptr<GeometryLibrary> geometry;
    std::unique_ptr<GeometryLibrary> dice;
};

FakeFolder &WithNeighbours() {
    static FakeFolder *folder = new FakeFolder({"Dialog", "Casedeck", "Materials", "LED"});
    return *folder;
}

// Boxes are recorded; no Materials or LED library.
FakeFolder &WithoutLists() {
    static FakeFolder *folder = new FakeFolder({"Dialog", "Casedeck"});
    return *folder;
}

// Without its change count, the LED library cannot be merged.
FakeFolder &WithDamagedLed() {
    static FakeFolder *folder = new FakeFolder({"Dialog", "Casedeck", "partial/LED"});
    return *folder;
}

// Names of the functions a shared library exports (its defined dynamic symbols).
std::set<std::string> ExportedFunctions(const QString &path) {
    const QByteArray bytes = ReadAll(path);
    std::set<std::string> names;
    if (bytes.size() < qsizetype(sizeof(Elf64_Ehdr))) return names;
    const char *base = bytes.constData();
    const auto *header = reinterpret_cast<const Elf64_Ehdr *>(base);
    const auto *sections = reinterpret_cast<const Elf64_Shdr *>(base + header->e_shoff);
    for (int i = 0; i < header->e_shnum; ++i) {
        if (sections[i].sh_type != SHT_DYNSYM) continue;
        const char *strings = base + sections[sections[i].sh_link].sh_offset;
        const auto *symbols = reinterpret_cast<const Elf64_Sym *>(base + sections[i].sh_offset);
        for (std::size_t k = 0; k < sections[i].sh_size / sizeof(Elf64_Sym); ++k)
            if (symbols[k].st_shndx != SHN_UNDEF && ELF64_ST_TYPE(symbols[k].st_info) == STT_FUNC)
                names.insert(strings + symbols[k].st_name);
    }
    return names;
}

class NoFeatures : public ProjectHubServices {
  public:
    QString PrgCfgGetFeatures() override { return QString(); }
};

// A drawing made with the model and saved as "%Geometry": a polyline through the
// corners (model coordinates), closed when asked; a closed one is one block with
// the description given.
QByteArray ModelDrawing(const std::vector<std::pair<float, float>> &corners, bool closed,
                        const QString &blockDescription = QString()) {
    NullEditorServices editor;
    NoFeatures hub;
    DwgComplete d(&editor, &hub);
    d.Clear(1);
    d.AxisSym = false;
    QString error;
    for (const auto &[x, y] : corners) d.AddPoint(error, x, y);
    const int n = int(corners.size());
    for (int i = 1; i < n + (closed ? 1 : 0); ++i) d.AddLine(i, i % n + 1, error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    if (closed) {
        QString message, gridMessage;
        int frame = 0;
        d.ValidateGeometry(false, message, gridMessage, frame);
        EXPECT_TRUE(message.isEmpty()) << message.toStdString();
        EXPECT_EQ(d.ContourCount, 1);
        if (d.ContourCount >= 1) d.Contours[1].Description = blockDescription;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("drawing.kvr");
    SerResetStreamSize();
    SerOpen(SerTextWrite, path, QStringLiteral("%Geometry"), nullptr);
    d.ExchangeDocument();
    SerClose();
    EXPECT_TRUE(SerOk());
    return ReadAll(path);
}

const QString Example = QStringLiteral(LUCIDRA_SOURCE_DIR "/examples/lamp/blue_white.kvr");

}  // namespace

// Lamp and dice of the example: loading and saving again gives the same bytes, and
// so does a save after the check (which makes the grids again). No box is shown.
TEST(GeometryLibrary, ExampleLoadsAndSavesTheSameSections) {
    struct Case {
        GeometryLibrary &library;
        QString section;
        QByteArray next;
    };
    FakeFolder &fakes = WithoutLists();
    const std::int32_t boxes = fakes.BoxCount();
    const QByteArray project = ReadAll(Example);
    QTemporaryDir dir;
    for (const Case &c : {Case{*fakes.geometry, "%Geometry", "%Functions"}, Case{*fakes.dice, "%ActiveGeometry", "%LED"}}) {
        SCOPED_TRACE(c.section.toStdString());
        const QByteArray expected = Stretch(project, c.section.toUtf8(), c.next);
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(c.library.Load(Example, c.section), 1);
        EXPECT_EQ(c.library.changes(), 0);
        EXPECT_EQ(c.library.Saved(dir.filePath("saved.kvr"), c.section), expected);
        EXPECT_EQ(c.library.check(), 1);
        EXPECT_EQ(c.library.Saved(dir.filePath("checked.kvr"), c.section), expected);
    }
    EXPECT_EQ(fakes.BoxCount(), boxes) << fakes.LastBox().toStdString();
}

TEST(GeometryLibrary, LampAndDiceKeepSeparateDocuments) {
    Dice().makeNew();
    EXPECT_EQ(Dice().changes(), 1);  // a new drawing counts as one change
    ASSERT_EQ(Lamp().Load(Example, "%Geometry"), 1);
    QTemporaryDir dir;
    const QByteArray lamp = Lamp().Saved(dir.filePath("lamp.kvr"), "%Geometry");
    const QByteArray dice = Dice().Saved(dir.filePath("dice.kvr"), "%ActiveGeometry");
    EXPECT_TRUE(lamp.contains("#BLOCK_"));
    EXPECT_FALSE(dice.contains("#BLOCK_"));
    EXPECT_TRUE(dice.contains("%BLOCKS\r\n%END\r\n"));
    EXPECT_EQ(Dice().changes(), 1);
}

// Bad input: a damaged section fails with the serializer's message and leaves an
// empty drawing; an absent section is no failure (a project without this drawing).
// A save that cannot write says so by its result only.
TEST(GeometryLibrary, LoadAndSaveFailures) {
    FakeFolder &fakes = WithoutLists();
    GeometryLibrary &g = *fakes.geometry;
    QTemporaryDir dir;
    const QString damaged = dir.filePath("damaged.kvr");
    WriteAll(damaged, "%Geometry\r\nVersion=14;\r\n\x01\x02\xff binary\r\n%END\r\n");
    const QString other = dir.filePath("other.kvr");
    WriteAll(other, "%Solver\r\n%END\r\n");

    ASSERT_EQ(g.Load(Example, "%Geometry"), 1);
    const std::int32_t boxes = fakes.BoxCount();
    const QByteArray damagedBytes = ReadAll(damaged);
    EXPECT_EQ(g.Load(damaged, "%Geometry"), 0);
    EXPECT_EQ(ReadAll(damaged), damagedBytes);
    EXPECT_EQ(fakes.BoxCount(), boxes + 1);
    EXPECT_TRUE(fakes.LastBox().startsWith("Stop||Invalid file format")) << fakes.LastBox().toStdString();
    EXPECT_FALSE(g.Saved(dir.filePath("a.kvr"), "%Geometry").contains("#BLOCK_"));

    ASSERT_EQ(g.Load(Example, "%Geometry"), 1);
    EXPECT_EQ(g.Load(other, "%Geometry"), 1);
    EXPECT_EQ(fakes.BoxCount(), boxes + 1);
    EXPECT_FALSE(g.Saved(dir.filePath("b.kvr"), "%Geometry").contains("#BLOCK_"));
    EXPECT_EQ(g.Load(dir.filePath("missing.kvr"), "%Geometry"), 0);
    EXPECT_EQ(fakes.BoxCount(), boxes + 2);
    EXPECT_EQ(g.save(Wide(dir.filePath("no folder/a.kvr")), u"%Geometry"), 0);
    EXPECT_EQ(fakes.BoxCount(), boxes + 2);
}

TEST(GeometryLibrary, CheckFailsWithTheModelsMessageOnAnOpenContour) {
    FakeFolder &fakes = WithoutLists();
    GeometryLibrary &g = *fakes.geometry;
    QTemporaryDir dir;
    const QString path = dir.filePath("open.kvr");
    WriteAll(path, ModelDrawing({{0, 0}, {2, 0}, {2, -1}, {0, -1}}, false));
    ASSERT_EQ(g.Load(path, "%Geometry"), 1);
    EXPECT_EQ(g.check(), 0);
    // The box names the edges it marked.
    EXPECT_TRUE(fakes.LastBox().startsWith(
        "Exclamation|Geometry|Objects out of contours found.\nSee the marked objects: line Id="))
        << fakes.LastBox().toStdString();

    // Closed, the drawing passes; its block, never meshed, is named as one
    // without a grid, and then, without a material, as the run names it.
    WriteAll(path, ModelDrawing({{0, 0}, {2, 0}, {2, -1}, {0, -1}}, true));
    ASSERT_EQ(g.Load(path, "%Geometry"), 1);
    const std::int32_t boxes = fakes.BoxCount();
    EXPECT_EQ(g.check(), 0);
    EXPECT_EQ(fakes.BoxCount(), boxes + 2);
    EXPECT_TRUE(fakes.LastBox().startsWith(
        "Exclamation|Geometry|Material of block \"No Name\" is not assigned.\nSee block \"No Name\" (ID=1)."))
        << fakes.LastBox().toStdString();
}

// The dice's materials are the LED types: a type no longer listed leaves its
// blocks; an unchanged list is merged once. Without libLED.so the page show says
// so, and without the list libraries the blocks keep their materials.
TEST(GeometryLibrary, DicePageShowMergesTheLedTypes) {
    FakeFolder &fakes = WithNeighbours();
    GeometryLibrary &g = *fakes.geometry;
    QTemporaryDir dir;
    const QString path = dir.filePath("die.kvr");
    WriteAll(path, ModelDrawing({{0, 0}, {500, 0}, {500, -500}, {0, -500}}, true,
                                "$M=RoyalBlue;$N=Die 1;$P=slvLED;"));
    ASSERT_EQ(g.Load(path, "%Geometry"), 1);
    fakes.SetLedTypes("Amber|Amber;RoyalBlue|RoyalBlue;");
    g.showPageLed();
    EXPECT_TRUE(g.Saved(dir.filePath("a.kvr"), "%Geometry").contains("#WHAT RoyalBlue\r\n"));
    const std::int32_t changes = g.changes();
    g.showPageLed();
    EXPECT_EQ(g.changes(), changes);

    // A type the list no longer holds stays the die's, for Check to name.
    fakes.SetLedTypes("Amber|Amber;");
    g.showPageLed();
    EXPECT_TRUE(g.Saved(dir.filePath("b.kvr"), "%Geometry").contains("#WHAT RoyalBlue\r\n"));

    // Without the list libraries nothing is merged: the block keeps its type.
    GeometryLibrary &alone = *WithoutLists().geometry;
    ASSERT_EQ(alone.Load(path, "%Geometry"), 1);
    const std::int32_t boxes = WithoutLists().BoxCount();
    alone.showPageLed();
    EXPECT_EQ(WithoutLists().LastBox(), "Stop||libLED.so not found.");
    alone.showPageLed();
    EXPECT_EQ(WithoutLists().BoxCount(), boxes + 2);  // at every show, not once
    alone.showPage();
    EXPECT_EQ(WithoutLists().LastBox(), "Stop||libMaterials.so not found.");
    EXPECT_TRUE(alone.Saved(dir.filePath("c.kvr"), "%Geometry").contains("#WHAT RoyalBlue\r\n"));
}

// Boxes of the program folder's Dialog, recorded instead of shown while alive.
class CapturedBoxes {
  public:
    CapturedBoxes() {
        std::string error;
        EXPECT_TRUE(dialog.Load(LUCIDRA_BIN_DIR "/libDialog.so", &error)) << error;
        capture = dialog.Function<DlgSetCaptureFn>("DlgSetCapture");
        if (capture) capture(&Record, this);
    }
    ~CapturedBoxes() {
        if (capture) capture(nullptr, nullptr);
    }
    std::vector<std::string> boxes;

  private:
    static std::int32_t Record(void *context, const char16_t *, const char16_t *text, const char16_t *caption) {
        static_cast<CapturedBoxes *>(context)->boxes.push_back(
            (QString::fromUtf16(text) + "|" + QString::fromUtf16(caption)).toStdString());
        return DlgResultOk;
    }
    platform::SharedLibrary dialog;
    DlgSetCaptureFn capture = nullptr;
};

// Both editors open in plain windows of one process; their sections, saved in the
// hub's order among the example's other sections, make a project the solver reads.
TEST(GeometryLibrary, EditorsInPlainWindowsSaveAProjectTheSolverReads) {
    CapturedBoxes boxes;
    QWidget lampHost, diceHost;
    for (QWidget *host : {&lampHost, &diceHost}) {
        host->resize(900, 560);
        host->show();
    }
    Lamp().open(&lampHost, &lampHost, 1, u"libBlocktune.so", u"mm", 5, 5, 4, u"Geometry");
    Dice().open(&diceHost, &diceHost, 0, u"libBlockpeek.so", u"um", 1000, 1000, 3, u"Rotashape");
    auto *lampWindow = lampHost.findChild<QWidget *>("FormGeomMain");
    auto *diceWindow = diceHost.findChild<QWidget *>("FormGeomMain");
    ASSERT_TRUE(lampWindow && diceWindow);
    ASSERT_NE(lampWindow, diceWindow);
    QApplication::processEvents();
    EXPECT_EQ(lampWindow->size(), lampHost.size());
    lampHost.resize(1000, 640);
    QApplication::processEvents();
    EXPECT_EQ(lampWindow->size(), lampHost.size());
    EXPECT_EQ(Lamp().changes(), 0);  // opening makes an empty drawing without a change

    ASSERT_EQ(Lamp().Load(Example, "%Geometry"), 1);
    ASSERT_EQ(Dice().Load(Example, "%ActiveGeometry"), 1);
    const QByteArray example = ReadAll(Example);
    QTemporaryDir dir;
    const QString project = dir.filePath("project.kvr");
    ASSERT_EQ(Lamp().save(Wide(project), u"%Geometry"), 1);
    QFile file(project);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(Stretch(example, "%Functions", "%ActiveGeometry"));
    file.close();
    ASSERT_EQ(Dice().save(Wide(project), u"%ActiveGeometry"), 1);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(example.mid(example.indexOf("\n%LED") + 1));
    file.close();
    const QByteArray saved = ReadAll(project);
    EXPECT_EQ(saved.left(saved.indexOf("%Functions")), Stretch(example, "%Geometry", "%Functions"));
    EXPECT_EQ(saved.size(), example.size());

    platform::SharedLibrary solver;
    std::string error;
    ASSERT_TRUE(solver.Load(LUCIDRA_BIN_DIR "/libBeamcore.so", &error)) << error;
    auto start = solver.Function<StartSolverFn>("StartSolver");
    auto end = solver.Function<EndSolverFn>("EndSolver");
    ASSERT_TRUE(start && end);
    const QString hostPath = QStringLiteral(LUCIDRA_BIN_DIR "/casedeck");
    EXPECT_EQ(QString::fromUtf16(start(Wide(hostPath), Wide(project), [](const char16_t *) {}, 1, 300)), QString());
    end();

    // The drawing shows in the Geometry page's paint box, fitted by the first show.
    Lamp().showPage();
    auto *paintBox = lampWindow->findChild<QWidget *>("PaintBoxGeom");
    ASSERT_TRUE(paintBox);
    const QImage picture = paintBox->grab().toImage();
    std::set<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 4)
        for (int x = 0; x < picture.width(); x += 4) colours.insert(picture.pixel(x, y));
    EXPECT_GT(colours.size(), 3u);

    // A forward wheel over the drawing zooms it (through Comm's message hook while the
    // editor's window is active).
    auto scale = [&] {
        const QByteArray text = Lamp().Saved(dir.filePath("view.kvr"), "%Geometry");
        return text.mid(text.indexOf("Scale="), text.indexOf("GeomZero=") - text.indexOf("Scale="));
    };
    lampHost.activateWindow();
    QApplication::setActiveWindow(&lampHost);
    const QByteArray before = scale();
    const QPointF centre(paintBox->width() / 2.0, paintBox->height() / 2.0);
    QMouseEvent move(QEvent::MouseMove, centre, paintBox->mapToGlobal(centre), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(paintBox, &move);
    QWheelEvent wheel(centre, paintBox->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(paintBox, &wheel);
    EXPECT_NE(scale(), before);

    // A new drawing is one change; a save that cannot write fails without a box.
    Lamp().makeNew();
    EXPECT_EQ(Lamp().changes(), 1);
    EXPECT_EQ(Lamp().save(Wide(dir.filePath("no folder/a.kvr")), u"%Geometry"), 0);
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front();

    Lamp().close();
    Dice().close();
    EXPECT_FALSE(lampHost.findChild<QWidget *>("FormGeomMain"));
    EXPECT_FALSE(diceHost.findChild<QWidget *>("FormGeomMain"));
    // The drawing outlives the window.
    EXPECT_EQ(Lamp().changes(), 1);
}

// The view is fitted to the page at the first page show after the library was
// loaded, never again, not even after the editor was closed and opened again.
// An unchanged Materials list merges once; a load makes the next show merge again.
TEST(GeometryLibrary, FirstPageShowFitsAndListsMergeOncePerLoad) {
    // Libraries of their own: no page was shown since they were loaded.
    static FakeFolder *fresh = new FakeFolder({"Dialog", "Casedeck", "Materials"});
    FakeFolder &fakes = *fresh;
    GeometryLibrary &g = *fakes.geometry;
    QTemporaryDir dir;
    auto view = [&] {
        const QByteArray text = g.Saved(dir.filePath("view.kvr"), "%Geometry");
        const qsizetype from = text.indexOf("Scale="), to = text.indexOf("GeomZero=");
        return text.mid(from, to - from) + text.mid(text.indexOf("XY Offset="), 20);
    };
    QWidget host;
    host.resize(700, 500);
    host.show();
    g.open(&host, &host, 1, u"libBlocktune.so", u"mm", 5, 5, 4, u"Geometry");
    ASSERT_EQ(g.Load(Example, "%Geometry"), 1);
    const QByteArray loaded = view();
    g.showPage();
    const QByteArray fitted = view();
    EXPECT_NE(fitted, loaded);
    EXPECT_TRUE(fitted.startsWith("Scale=")) << fitted.toStdString();

    auto *zoomIn = host.findChild<QAbstractButton *>("SpeedButtonZoomIn");
    ASSERT_TRUE(zoomIn);
    zoomIn->click();
    const QByteArray zoomed = view();
    EXPECT_NE(zoomed, fitted);
    g.showPage();
    EXPECT_EQ(view(), zoomed);
    g.close();
    g.open(&host, &host, 1, u"libBlocktune.so", u"mm", 5, 5, 4, u"Geometry");
    g.showPage();
    EXPECT_EQ(view(), zoomed);

    // The project's list merged is no change of the drawing, but its list.
    fakes.SetMaterials("Glass|Glass;Chip|Chip;Silicone|Silicone;PMMA|PMMA;");
    const std::int32_t before = g.changes();
    g.showPage();
    EXPECT_EQ(g.changes(), before);
    EXPECT_TRUE(g.Saved(dir.filePath("merged.kvr"), "%Geometry").contains("NMaterials=4\r\n"));
    g.showPage();
    EXPECT_EQ(g.changes(), before);
    ASSERT_EQ(g.Load(Example, "%Geometry"), 1);
    EXPECT_EQ(g.changes(), 0);
    g.showPage();
    EXPECT_EQ(g.changes(), 0);
    EXPECT_TRUE(g.Saved(dir.filePath("merged.kvr"), "%Geometry").contains("NMaterials=4\r\n"));

    // A damaged section read by the open editor: the serializer's message, an
    // empty drawing, the file as it was.
    const QString damaged = dir.filePath("damaged.kvr");
    WriteAll(damaged, "%Geometry\r\nVersion=14;\r\n\x01\x02\xff binary\r\n%END\r\n");
    const QByteArray damagedBytes = ReadAll(damaged);
    const std::int32_t boxes = fakes.BoxCount();
    EXPECT_EQ(g.Load(damaged, "%Geometry"), 0);
    EXPECT_EQ(fakes.BoxCount(), boxes + 1);
    EXPECT_TRUE(fakes.LastBox().startsWith("Stop||Invalid file format")) << fakes.LastBox().toStdString();
    EXPECT_EQ(ReadAll(damaged), damagedBytes);
    EXPECT_FALSE(g.Saved(dir.filePath("after.kvr"), "%Geometry").contains("Point#"));
    g.close();
}

TEST(GeometryLibrary, ExportsExactlyTheGmEntries) {
    const std::set<std::string> expected{
        "GmGetVersion",    "GmOpenGeometryEditor", "GmCloseGeometryEditor", "GmMakeNewGeometry", "GmGetNChanges",
        "GmOnShowPage",    "GmOnShowPageLed",      "GmLoadFromFile",        "GmSaveToFile",      "GmCheckData",
        "GmIsMaterialUsed", "GmRenameMaterial",    "GmExportToTextFile",    "GmGetPendingEdit",
        "GmSettlePendingEdit", "GmGetBlocksWithoutGrid", "GmGetGridsLostBySave", "GmHoldFile",
        "GmReleaseFile", "GmGetHeterostructureRadius", "GmSetHeterostructureRadius",
        "GmGetLampSize", "GmHoldCheckCopy", "GmReleaseCheckCopy", "GmGetCheckCopyFile"};
    for (const char *name : {"libGeometry.so", "libRotashape.so"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ExportedFunctions(QStringLiteral(LUCIDRA_BIN_DIR "/") + name), expected);
    }
    EXPECT_EQ(QString::fromUtf16(Lamp().version()), QString());
    EXPECT_EQ(QString::fromUtf16(Dice().version()), QString());
}

// The text export checks first: an invalid drawing leaves the file as it was and
// returns the fault; a file that cannot be written says so.
TEST(GeometryLibrary, TextExportOnlyOfAValidDrawing) {
    GeometryLibrary &g = *WithoutLists().geometry;
    QTemporaryDir dir;
    const QString drawing = dir.filePath("open.kvr");
    const QString target = dir.filePath("export.txt");
    WriteAll(target, "kept\n");
    WriteAll(drawing, ModelDrawing({{0, 0}, {2, 0}, {2, -1}, {0, -1}}, false));
    ASSERT_EQ(g.Load(drawing, "%Geometry"), 1);
    EXPECT_EQ(QString::fromUtf16(g.exportText(Wide(target), 1)), "Objects out of contours found.");
    EXPECT_EQ(ReadAll(target), "kept\n");

    WriteAll(drawing, ModelDrawing({{0, 0}, {2, 0}, {2, -1}, {0, -1}}, true));
    ASSERT_EQ(g.Load(drawing, "%Geometry"), 1);
    EXPECT_EQ(QString::fromUtf16(g.exportText(Wide(target), 1)), QString());
    const QByteArray exported = ReadAll(target);
    EXPECT_NE(exported, "kept\n");
    // A write cut short names the file and the cause and keeps the earlier listing.
    {
        platform::testing::FileSizeLimit cut(std::size_t(exported.size()) / 2);
        EXPECT_EQ(QString::fromUtf16(g.exportText(Wide(target), 1)),
                  "Can not write file " + target + ": File too large.");
    }
    EXPECT_EQ(ReadAll(target), exported);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    const QString missing = dir.filePath("no folder/x.txt");
    EXPECT_TRUE(QString::fromUtf16(g.exportText(Wide(missing), 1)).startsWith("Can not write file " + missing + ": "));
}

TEST(GeometryLibrary, MaterialOfTheBlocksIsFoundAndRenamed) {
    GeometryLibrary &g = *WithoutLists().geometry;
    QTemporaryDir dir;
    const QString path = dir.filePath("block.kvr");
    WriteAll(path, ModelDrawing({{0, 0}, {2, 0}, {2, -1}, {0, -1}}, true, "$M=slvGlass;"));
    ASSERT_EQ(g.Load(path, "%Geometry"), 1);
    EXPECT_EQ(g.materialUsed(u"slvGlass"), 1);
    EXPECT_EQ(g.materialUsed(u"slvAir"), 0);
    g.renameMaterial(u"slvGlass", u"slvQuartz");
    EXPECT_EQ(g.materialUsed(u"slvGlass"), 0);
    EXPECT_EQ(g.materialUsed(u"slvQuartz"), 1);
}

TEST(GeometryLibrary, LedLibraryWithoutItsCountIsReported) {
    FakeFolder &fakes = WithDamagedLed();
    fakes.geometry->showPageLed();
    EXPECT_EQ(fakes.LastBox(), "Stop|Geometry|libLED.so - function LdGetNChanges not found.");
}

// The block-parameter editor library the host names decides which parameter
// pages exist; one that is missing, or lacks an entry, is reported and the editor
// opens without parameter editing instead of ending the process.
TEST(GeometryLibrary, BlockParamLibraryIsBoundByNameAndItsFaultsAreReported) {
    struct Case {
        const char16_t *library;
        bool parameters, bounds;
        const char *box;  // the error box shown, or nullptr
    };
    const Case cases[] = {
        {u"Blocktune.dll", true, true, nullptr},
        {u"Blockpeek.dll", true, false, nullptr},
        {u"Missing.dll", false, false, "Stop||Library Missing.dll not found."},
        {u"../Blocktune.dll", false, false, "Stop||Library ../Blocktune.dll not found."},
        {u"Blockbroken.dll", false, false, "Stop||Function EpEnable not found in Blockbroken.dll"},
    };
    static FakeFolder *folder = new FakeFolder({"Dialog", "Casedeck", "Blockbroken"});
    FakeFolder &fakes = *folder;
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.library).toStdString());
        QWidget host;
        host.resize(900, 560);
        host.show();
        const std::int32_t boxes = fakes.BoxCount();
        fakes.geometry->open(&host, &host, 1, c.library, u"mm", 5, 5, 4, u"Geometry");
        ASSERT_TRUE(host.findChild<QWidget *>("FormGeomMain"));
        EXPECT_EQ(fakes.BoxCount(), boxes + (c.box ? 1 : 0));
        if (c.box) {
            EXPECT_EQ(fakes.LastBox(), QString::fromLatin1(c.box));
        }
        auto *parameters = host.findChild<QWidget *>("CheckBoxInfParameters");
        auto *bounds = host.findChild<QWidget *>("CheckBoxInfBounds");
        ASSERT_TRUE(parameters && bounds);
        EXPECT_EQ(parameters->isEnabled(), c.parameters);
        EXPECT_EQ(bounds->isEnabled(), c.bounds);
        fakes.geometry->close();
    }
}
