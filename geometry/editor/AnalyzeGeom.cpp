/*
 * Checks a drawing and words what the user has to mend: faults of the geometry, blocks without
 * grids, die names, the dice outline, materials, media and LED types. CheckGeometry and
 * UpdateGridsBeforeSave run the document's own analysis with the main window disabled, and the
 * first also shows its findings. The other functions gather blocks, edges and parameters from the
 * document and mostly leave the rule itself to the platform functions. Where a message is
 * returned, an empty one means nothing to object to. Contours, lines, arcs, splines and parameters
 * are walked from 1, and a block's name and material are tags in its contour's Description.
 */
#include "geometry/editor/AnalyzeGeom.h"

#include "foundation/FDialogs.h"
#include "foundation/Utils.h"
#include "geometry/model/DwComplete.h"
#include "platform/BlockMaterial.h"
#include "platform/DiceDrawing.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

// Returns false only for a geometry fault. Grid troubles are shown in a box, but the result is
// still true, so a caller that needs grids cannot rely on it alone. An unchanged drawing is not
// analysed again; its missing grids are still named if nameBlocksWithoutGrid is set.
bool CheckGeometry(int mode, DwgComplete &document, GeomEditorServices &editor,
                   const std::function<void()> &showGeometryPage, bool nameBlocksWithoutGrid) {
    // Declared outside the analysis because the part on missing grids below adds to what the
    // analysis put here.
    QString gridMessage;
    if (document.GeometryChanged) {
        editor.CmEnableMainWindow(0);
        editor.CmShowWaitPanel(QStringLiteral("Analyzing..."));
        // Read before the analysis, which may change the flag: marks that were on screen need a
        // redraw to go away even when no fault is left.
        const bool faultsShownBefore = document.ErrorsShown;
        QString message;
        int faultyFrame = 0;
        document.AnalyzeGeometry(mode, message, gridMessage, faultyFrame);
        editor.CmHideWaitPanel();
        const bool fault = !message.isEmpty();
        if (fault) {
            // 0 means that no frame was named, and the current one stays.
            if (faultyFrame > 0) document.CurrentFrame = std::uint8_t(faultyFrame);
            if (showGeometryPage) showGeometryPage();
        }
        if (fault) {
            // What a cure says to delete or move is left selected, for the tool it
            // names: a grazing arc may lie within a pixel of another object at
            // every zoom, and far objects lie beyond a rectangle round the rest.
            bool selecting = false;
            for (const DrawingFinding &f : document.LastFindings()) {
                const bool far = f.Kind == FindingKind::FarFromOrigin;
                for (const std::int32_t id : CureSelection(f)) {
                    // The old selection is dropped only when the first object to select turns up,
                    // so it survives a fault whose findings select nothing. Objects of later
                    // findings are added to the same selection.
                    if (!selecting) document.UnselectAll(false);
                    selecting = true;
                    document.SelectById('Y', id);
                }
                // Texts have no ids: those out among the far objects label them.
                if (far && selecting) document.SelectFarTexts();
            }
        }
        if (faultsShownBefore || fault) document.Redraw();
        // Enabled before either message box opens and before the early return, so no path leaves
        // the main window locked.
        editor.CmEnableMainWindow(1);
        if (fault) {
            // The objects the check marked, so the user finds them in a large drawing
            // (the shared-edge message names its own).
            const QString marked = document.FaultyObjectsText();
            if (!marked.isEmpty() && !message.contains(QLatin1String("Id="))) message += QLatin1Char('\n') + marked;
            WarningBox(editor.CurrentPageWindow(), message, QStringLiteral("Geometry"));
            return false;
        }
    }
    const QStringList missing = nameBlocksWithoutGrid ? document.BlocksWithoutGrid() : QStringList();
    // A reason from this analysis comes first; the stored failures are used only when there is
    // none, so reasons are not given twice. With one block named Chip and no reason the text
    // starts "This block has no grid: Chip." and goes on with "Mesh it on the Grids page".
    if (!missing.isEmpty()) {
        // Not meshed again by this check: why the generator failed before.
        const QStringList failures = gridMessage.isEmpty() ? document.GridFailures() : QStringList();
        if (!failures.isEmpty()) gridMessage = failures.join(QLatin1Char('\n'));
        if (!gridMessage.isEmpty()) gridMessage += QLatin1Char('\n');
        gridMessage += (missing.size() == 1 ? QStringLiteral("This block has no grid: ")
                                            : QStringLiteral("These blocks have no grid: ")) +
                       missing.join(QStringLiteral(", ")) +
                       (missing.size() == 1 ? QStringLiteral(".\nMesh it") : QStringLiteral(".\nMesh them")) +
                       QStringLiteral(" on the Grids page: the solver needs the grid of every block.");
    }
    if (!gridMessage.isEmpty()) ErrorBox(editor.CurrentPageWindow(), gridMessage, QStringLiteral("Grids"));
    return true;
}

// Tries to mesh what lacks a grid and reports the blocks that lost theirs. It shows no message:
// the caller gets the labels and the reason. Nothing is done if the geometry is unchanged or every
// block has its grid.
GridsLeftOut UpdateGridsBeforeSave(DwgComplete &document, GeomEditorServices &editor) {
    GridsLeftOut left;
    if (!document.GeometryChanged || document.BlocksWithoutGrid().isEmpty()) return left;
    // The blocks that have a grid now, though it may no longer fit them.
    QStringList meshed;
    // Must be gathered before ValidateGeometry, which may change which grids are valid.
    for (int i = 1; i <= document.ContourCount; ++i)
        if (document.IsBlock(i) && document.Contours[i].GridValid) meshed << document.BlockLabel(i);
    // Both values are put back after the validation, so that it neither switches the fault marks
    // on or off nor counts as an edit by the user.
    const bool faultsShown = document.ErrorsShown;
    const int changes = document.ChangeCount;
    editor.CmEnableMainWindow(0);
    QString message, gridMessage;
    int faultyFrame = 0;
    document.ValidateGeometry(true, message, gridMessage, faultyFrame);
    document.ErrorsShown = faultsShown;
    document.ChangeCount = changes;
    editor.CmEnableMainWindow(1);
    document.Redraw();

    // Only blocks that had a grid and now have none. If A and B were meshed and C was not, and B
    // and C lack grids afterwards, the result is B alone.
    for (const QString &block : document.BlocksWithoutGrid())
        if (meshed.contains(block)) left.blocks << block;
    // Why also for blocks whose grid went before: the caller may weigh them against the file.
    if (document.BlocksWithoutGrid().isEmpty()) return left;
    // A geometry fault goes first because it keeps the blocks from being meshed at all; then come
    // the generator's own words. The last case is for when neither left a message.
    if (!message.isEmpty())
        left.why = QStringLiteral("the geometry does not pass its check (") + message.trimmed() +
                   QStringLiteral(") and cannot be meshed: mend it, then check the project.");
    else if (!gridMessage.isEmpty())
        left.why = gridMessage.trimmed();
    else
        left.why = QStringLiteral("an edge of theirs has no intervals: set them on the Grids page.");
    return left;
}

// Empty when no grid is lost, so there is nothing to ask. The reason is set after a semicolon, so
// left.why has to read as the rest of that sentence.
QString SaveWithoutGridsQuestion(const GridsLeftOut &left) {
    if (left.blocks.isEmpty()) return QString();
    const int n = int(left.blocks.size());
    return (n == 1 ? QStringLiteral("Save without the grid of 1 block?")
                   : QStringLiteral("Save without the grids of ") + QString::number(n) + QStringLiteral(" blocks?")) +
           QStringLiteral("\n") + left.blocks.join(QStringLiteral(", ")) +
           QStringLiteral(".\nThe solver needs the grid of every block; ") + left.why;
}

namespace {

// How many blocks of the drawing each edge bounds.
std::map<std::int32_t, int> BlockSides(const DwgComplete &document) {
    std::map<std::int32_t, int> sides;
    for (int b = 1; b <= document.ContourCount; ++b) {
        if (!document.IsBlock(b)) continue;
        // An edge counts once for a block, even if the block meets it twice. The sign of the id is
        // dropped: 7 in one block and -7 in another give sides[7] = 2, a shared edge.
        std::set<std::int32_t> ids;
        for (const auto &[k, e] : document.BlockEdges(b)) {
            const std::int32_t id = document.Contours[k].Objects[std::size_t(e)].EdgeId;
            ids.insert(id < 0 ? -id : id);
        }
        for (const std::int32_t id : ids) ++sides[id];
    }
    return sides;
}

}  // namespace

// Describes each block by its number, name, whether it has a material, and its edges, and lets
// DieNameRefusal judge them together. The number is stored because contours that are not blocks
// are skipped, so a position in the vector does not tell it.
QString DiceNamesMessage(const DwgComplete &document) {
    const auto tag = [&](int b, const char *key) {
        return GetParamStr(QLatin1String(key), QString(), document.Contours[b].Description).trimmed();
    };
    std::vector<platform::DiceBlock> blocks;
    for (int b = 1; b <= document.ContourCount; ++b) {
        if (!document.IsBlock(b)) continue;
        const QString material = tag(b, "$M");
        // A missing tag and "-" both count as no material.
        platform::DiceBlock block{b, tag(b, "$N").toStdU16String(), !material.isEmpty() && material != QLatin1String("-"),
                                  {}};
        std::set<std::int32_t> ids;
        for (const auto &[k, e] : document.BlockEdges(b)) {
            const std::int32_t id = document.Contours[k].Objects[std::size_t(e)].EdgeId;
            ids.insert(id < 0 ? -id : id);
        }
        // Out of the set the ids are unsigned, ascending and free of duplicates.
        block.edges.assign(ids.begin(), ids.end());
        blocks.push_back(std::move(block));
    }
    return QString::fromStdU16String(platform::DieNameRefusal(blocks));
}

// Collects the ends of all outer edge pieces, finds the centre of their enclosing circle and
// reports a node that is off the circle. A radius of 0 or less means the lamp's is not known; the
// circle is then taken from the outline itself.
QString DiceOutlineMessage(DwgComplete &document, double radius) {
    const std::map<std::int32_t, int> sides = BlockSides(document);
    // The run's heterostructure rule on the nodes of the outer edges, as the
    // grids will have them. Without the lamp's radius (the Dice page's own
    // check) an outline that no circle passes through is refused.
    std::vector<std::array<double, 2>> nodes;
    std::vector<std::int32_t> edgeOfNode;
    for (int b = 1; b <= document.ContourCount; ++b) {
        if (!document.IsBlock(b)) continue;
        const DwgKontur::BlockGridInput input = document.MakeBlockGridInput(b);
        for (std::size_t i = 0; i < input.Pieces.size(); ++i) {
            const std::int32_t edge = input.Edges[std::size_t(input.PieceEdges[i])];
            const auto bounded = sides.find(edge < 0 ? -edge : edge);
            // An outer edge bounds exactly one block. An edge between two blocks has 2 and lies
            // inside the dice, so its nodes need not be on the circle.
            if (bounded == sides.end() || bounded->second != 1) continue;
            // A piece holds x and y of one end at 0 and 1 and of the other at 2 and 3.
            for (int end : {0, 2}) {
                nodes.push_back({input.Pieces[i][std::size_t(end)], input.Pieces[i][std::size_t(end) + 1]});
                // Pushed together with the node, so that one index serves both vectors when the
                // message names the edge.
                edgeOfNode.push_back(edge < 0 ? -edge : edge);
            }
        }
    }
    const std::array<double, 2> centre = platform::EnclosingCircleCentre(nodes);
    const bool lamp = radius > 0;
    // The replaced radius is also the one the message quotes.
    if (!lamp) radius = platform::OutlineCircleRadius(nodes, centre);
    const int off = platform::NodeOffHeterostructureCircle(nodes, centre, radius);
    // A negative index means that every node is on the circle.
    if (off < 0) return QString();
    // Grid nodes are kept with y downwards; the user reads y upwards.
    const auto &node = nodes[std::size_t(off)];
    // Values under 1e-9 in size are shown as 0, which also hides the minus sign that turning y
    // over gives a zero. A node kept as (3, -4) with the centre at the origin is shown as (3, 4),
    // 5 from the centre.
    const auto shown = [](double v) { return QString::number(std::fabs(v) < 1e-9 ? 0.0 : v, 'g', 7); };
    return QStringLiteral("Boundary with \"Heterostructure\" type must match the diameter of the circle assigned in "
                          "Active Region tab.\nThe point (") +
           shown(node[0]) + QStringLiteral(", ") + shown(-node[1]) + QStringLiteral(") of edge Id=") +
           QString::number(edgeOfNode[std::size_t(off)]) + QStringLiteral(" lies ") +
           shown(std::hypot(node[0] - centre[0], node[1] - centre[1])) +
           QStringLiteral(" from the centre of the dice, off the circle of radius ") + shown(radius) +
           (lamp ? QStringLiteral(", the lamp's heterostructure's.\n") : QStringLiteral(" through their outline.\n")) + QString::fromStdU16String(platform::HeterostructureCircleCure());
}

QString UnassignedMaterialsMessage(const DwgComplete &document, const std::vector<std::string> &held) {
    QString refusals;
    QStringList blocks;
    for (int b = 1; b <= document.ContourCount; ++b) {
        if (!document.IsBlock(b)) continue;
        const QString &tags = document.Contours[b].Description;
        // One refusal at most for a block: first a material that is not assigned, and only if that
        // passes, one that `held` does not contain.
        QString refusal = QString::fromStdU16String(platform::UnassignedMaterialRefusal(
            GetParamStr(QStringLiteral("$M"), QString(), tags).toStdU16String(),
            GetParamStr(QStringLiteral("$N"), QString(), tags).toStdU16String()));
        // A project without materials has none to match against.
        if (refusal.isEmpty() && !held.empty()) refusal = document.UnheldMaterialOf(b, held, "%Geometry");
        if (refusal.isEmpty()) continue;
        // Unnamed blocks read alike: their ids follow.
        const QString line = refusal + QLatin1Char('\n');
        // Refusals with the same words are written once, while every block adds its label: two
        // blocks with one refusal give one line and "See blocks" with both.
        if (!refusals.contains(line)) refusals += line;
        blocks << document.BlockLabel(b);
    }
    if (blocks.isEmpty()) return QString();
    // A sliver a cure's split leaves holds no point a click hits inside: the
    // Blocks page picks it by a click on its edge.
    return refusals + (blocks.size() == 1 ? QStringLiteral("See block ") : QStringLiteral("See blocks ")) +
           blocks.join(QStringLiteral(", ")) +
           QStringLiteral(". On the Blocks page choose a material, then click inside each block, or on its edge "
                          "where it is too thin to click inside (zoom in to find it), and Apply.");
}

// Turns the parameters into a list of uses, one for each object that refers to a parameter with
// CM=Y, and hands it to JudgeMedia with the media held. A parameter that no object refers to adds
// nothing.
platform::MediaVerdict DrawingMediaVerdict(const DwgComplete &document, const std::vector<platform::HeldMedium> &media) {
    const auto named = [](const QString &text, const char *key) {
        return GetParamStr(QString::fromLatin1(key), QString(), text).trimmed();
    };
    std::vector<platform::MediumUse> uses;
    for (int p = 1; p <= document.BlockParamCount; ++p) {
        const ParamRecType &param = document.BlockParams[std::size_t(p)];
        if (named(param.ParText, "CM") != QLatin1String("Y")) continue;
        const std::u16string medium = named(param.ParText, "Conv").toStdU16String();
        // Blocks point to their parameter by key, so several may share one and each is a use of
        // its own. The flag is false for a block, which gives its number and name.
        for (int b = 1; b <= document.ContourCount; ++b)
            if (document.IsBlock(b) && document.Contours[b].ParamKey == param.ParKey)
                uses.push_back({medium, {false, b,
                                         GetParamStr(QStringLiteral("$N"), QString(), document.Contours[b].Description)
                                             .trimmed()
                                             .toStdU16String()}});
    }
    for (int p = 1; p <= document.BoundParamCount; ++p) {
        const ParamRecType &param = document.BoundParams[std::size_t(p)];
        // A bound parameter needs OPTIC=Active besides CM=Y. Its uses have the flag true, an Id
        // and no name.
        if (named(param.ParText, "OPTIC") != QLatin1String("Active") || named(param.ParText, "CM") != QLatin1String("Y"))
            continue;
        const std::u16string medium = named(param.ParText, "Conv").toStdU16String();
        for (int k = 1; k <= document.LineCount; ++k)
            if (document.Lines[std::size_t(k)].BoundKey == param.ParKey)
                uses.push_back({medium, {true, document.Lines[std::size_t(k)].Id, {}}});
    }
    return platform::JudgeMedia(uses, media);
}

QString HeterostructureEdgesMessage(const DwgComplete &document) {
    // The first bound parameter with OPTIC=Active, as the run takes it, and
    // its edges in the order the save lists them.
    for (int p = 1; p <= document.BoundParamCount; ++p) {
        // Only the first parameter with OPTIC=Active counts: the function returns inside the loop
        // once it has judged that one, even when later ones are active too. With none active the
        // result is empty.
        const ParamRecType &param = document.BoundParams[std::size_t(p)];
        if (GetParamStr(QStringLiteral("OPTIC"), QString(), param.ParText).trimmed() != QLatin1String("Active"))
            continue;
        std::vector<int> ids;
        // Lines, then arcs, then splines: the ids reach HeterostructureEdgesFault in this order,
        // not sorted.
        for (int k = 1; k <= document.LineCount; ++k)
            if (document.Lines[std::size_t(k)].BoundKey == param.ParKey) ids.push_back(document.Lines[std::size_t(k)].Id);
        for (int k = 1; k <= document.ArcCount; ++k)
            if (document.Arcs[std::size_t(k)].BoundKey == param.ParKey) ids.push_back(document.Arcs[std::size_t(k)].Id);
        for (int k = 1; k <= document.SplineCount; ++k)
            if (document.Splines[std::size_t(k)].BoundKey == param.ParKey)
                ids.push_back(document.Splines[std::size_t(k)].Id);
        const std::u16string fault = platform::HeterostructureEdgesFault(ids);
        // Besides ending the good case, this guarantees a first character for the capital set
        // below.
        if (fault.empty()) return QString();
        QString text = QString::fromStdU16String(fault);
        text[0] = text[0].toUpper();
        return QStringLiteral("Bound with \"Heterostructure\" type not found.\n") + text;
    }
    return QString();
}

QString UnheldLedTypesMessage(const DwgComplete &document, const std::vector<std::string> &held) {
    // A project that holds no types has nothing to match against, so no block is refused.
    if (held.empty()) return QString();
    QStringList refusals;
    for (int b = 1; b <= document.ContourCount; ++b)
        if (const QString refusal = document.UnheldMaterialOf(b, held, "%ActiveGeometry"); !refusal.isEmpty())
            refusals << refusal;
    // One refusal to a line. Equal ones are not merged here, unlike in UnassignedMaterialsMessage.
    return refusals.join(QLatin1Char('\n'));
}
