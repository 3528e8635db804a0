#pragma once

#include "viewer/model/MtUtils.h"
#include "viewer/model/VvText.h"

#include <cstdint>
#include <string>
#include <vector>

namespace viewer {

// Sides of a probe on a symmetric picture.
enum : std::uint8_t { SideLeft = 0, SideRight = 1 };

struct PointProbeType {
    std::uint8_t side = SideRight;
    float x = 0, y = 0;
};

struct TraceProbeType {
    std::int32_t id = 0;
    std::string vx, vy;      // the vector pair it was placed for
    std::uint16_t frame = 0;  // 0: every frame
    float x = 0, y = 0;       // start point
    bool shown = true;
    bool needsRecount = false;
};

struct TracePointType {
    double speed = 0;
    float x = 0, y = 0;
    std::int32_t cell = 0;
};

// A computed trace, kept with the frame it was computed in.
struct TraceValuesType {
    std::int32_t probeId = 0;
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    std::vector<TracePointType> forward, backward;
};

struct FrameProbeValueType {
    double value = 0;
    bool found = false;  // the point lay in the mesh of that frame
};

struct FrameProbeType {
    std::uint8_t side = SideRight;
    float x = 0, y = 0;
    std::vector<FrameProbeValueType> values;  // see FrameValueIndex
};

struct LineProbeType {
    std::uint8_t side = SideRight;
    std::uint16_t points = 10;  // samples, at least 2
    std::string variable;       // chart variable, empty for none
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// A ray of the radiation pattern at a given angle in degrees.
struct DiagramProbeType {
    std::int32_t angle = 0;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// Layer of the probes the user places on the picture: point probes, trace
// probes (start points of field lines of the active vector pair, with the
// traces computed in each frame), frame probes (values over all frames), line
// probes and the rays of a radiation pattern (diagram probes). Only the kind
// whose probe window is open (ActiveProbeKind) is drawn and hit-tested.
// Coordinates are model coordinates; a probe on the left half of a symmetric
// picture keeps its unmirrored x and the side SideLeft. Every index is 1-based;
// an index outside its table is ignored (getters give zeros). A table holds at
// most 65,535 probes; adding more returns 0 and changes nothing.
class ViewProbes : public ViewTexts {
  public:
    static constexpr int MaxProbes = 65535;
    static constexpr int MaxTracePoints = 2000;
    enum : std::uint8_t {
        ProbeNone = 0, ProbePoint = 1, ProbeTrace = 2, ProbeLine = 3, ProbeFrame = 4,
        ProbeDiagram = 5
    };

    void Create(bool modelOnly, platform::IniFile *settings);
    void Destroy();
    void Clear(int level);
    void ReadWrite(int kind);
    void ClearProbeSelection();
    // Element number of a frame probe's values, all 1-based.
    int FrameValueIndex(int frame, int variable) const;
    // Renames in the vector pairs and the trace probes (which then need a recount).
    void RenameVariable(const std::string &oldName, const std::string &newName);
    // Drops the vector pairs and trace probes naming a variable that is gone.
    void PurgeMissingVariables();

    // Point probes.
    int GetPointProbesCount() const { return int(pointProbes.size()); }
    int AddPointProbe(std::uint8_t side, double x, double y);
    void DeletePointProbe(int n);
    void DeleteAllPointProbes();
    bool GetPointProbeXY(int n, float &x, float &y) const;
    void SetPointProbeXY(int n, double x, double y);
    void MoveSelectedPointProbe(std::uint8_t side, double x, double y);
    void ShiftPointProbe(int n, int dx, int dy);
    void SelectPointProbe(int n);
    int FindPointProbeAt(double x, double y) const;

    // Frame probes (every change marks the values dirty).
    int GetFrameProbesCount() const { return int(frameProbes.size()); }
    int AddFrameProbe(std::uint8_t side, double x, double y);
    void DeleteFrameProbe(int n);
    void DeleteAllFrameProbes();
    bool GetFrameProbeXY(int n, float &x, float &y) const;
    void SetFrameProbeXY(int n, double x, double y);
    void MoveSelectedFrameProbe(std::uint8_t side, double x, double y);
    void ShiftFrameProbe(int n, int dx, int dy);
    void SelectFrameProbe(int n);
    int FindFrameProbeAt(double x, double y) const;

    // Trace probes. CheckTraceVectors: 0 traces can be placed, 1 no active
    // vector pair, 2 a component of the active pair is "NULL".
    int CheckTraceVectors() const;
    bool TraceProbeMatchesVectors(int n) const;
    bool IsTraceProbeVisible(int n) const;
    int GetVisibleTraceProbesCount() const;
    bool HasTraceProbesOnOtherFrames() const;
    std::string GetVisibleTraceProbesList() const;
    int TraceProbeByVisibleNumber(int k) const;
    int TraceProbeVisibleNumber(int n) const;
    int AddTraceProbe(double x, double y);
    void DeleteTraceProbe(int n);
    // allFrames: every probe of the active pair; else only the visible ones.
    void DeleteTraceProbes(bool allFrames);
    bool GetTraceProbeXY(int n, float &x, float &y) const;
    void SetTraceProbeXY(int n, double x, double y);
    void ShiftTraceProbe(int n, int dx, int dy);
    void MarkTraceProbeChanged(int n);
    int GetSelectedTraceProbe() const { return selectedTraceProbe; }
    void SelectTraceProbe(int n);
    int GetPointedTraceProbe() const { return pointedTraceProbe; }
    void SetPointedTraceProbe(int n);
    int FindTraceProbeAt(double x, double y);
    void ShowAllTraces(bool shown);
    void ToggleTraceShown(int n);
    void GetTraceProbeState(int n, bool &hasPoints, int &frame, bool &shown) const;
    bool TraceProbeIdExists(std::int32_t id) const;
    int TraceValuesIndex(int n) const;
    void DeleteTraceValues(int index);
    void FreeTraceProbe(int n);

    // Line probes.
    int GetLineProbesCount() const { return int(lineProbes.size()); }
    void SelectLineProbe(int n);
    void SetLineProbeStart(double x, double y);
    // On the half of the mouse unless side names one.
    int AddLineProbe(double x1, double y1, double x2, double y2, int side = -1);
    void DeleteLineProbe(int n);
    void DeleteAllLineProbes();
    void SetLineProbeVariable(int n, const std::string &name);
    std::string GetLineProbeVariable(int n) const;
    void SetLineProbeEnds(int n, double x1, double y1, double x2, double y2);
    bool GetLineProbeEnds(int n, float &x1, float &y1, float &x2, float &y2) const;
    void MoveSelectedLineProbeEnd(std::uint8_t side, double x, double y);
    int GetLineProbePoints(int n);
    void SetLineProbePoints(int n, int points);
    // part 1 first end, 2 second end, 3 both.
    void ShiftLineProbe(int n, int part, int dx, int dy);
    int FindLineProbeAt(double x, double y) const;
    void FreeLineProbe(int n);

    // Diagram probes, kept in ascending order of their unique angles.
    int GetDiagramProbesCount() const { return int(diagramProbes.size()); }
    void SelectDiagramProbe(int n);
    bool DiagramProbeExists(std::int32_t angle) const;
    // The index of the probe after sorting; an angle held already selects that probe.
    int AddDiagramProbe(std::int32_t angle, double x1, double y1, double x2, double y2);
    std::int32_t GetDiagramProbeAngle(int n) const;
    bool GetDiagramProbeLine(int n, float &x1, float &y1, float &x2, float &y2) const;
    void DeleteDiagramProbe(int n);
    void DeleteAllDiagramProbes();
    int FindDiagramProbeAt(double x, double y) const;
    void FreeDiagramProbe(int) {}

    // Traces along the active vector pair (VvTrace.cpp). TraceStep moves
    // (x, y) one fourth-order Runge-Kutta step of h; direction 1 follows the
    // field, 2 goes against it; found is false when the point lies outside.
    void CountTrace(int n);
    void TraceStep(int direction, int vxVariable, int vyVariable, double h, double &x, double &y,
                   bool &found, std::int32_t &cell, double &speed);
    // Runs of halved steps that end a trace direction: at most this many, and
    // never below this fraction of the cell's size.
    static constexpr int MaxStepHalvings = 60;
    // The stored list of a direction: at most MaxTracePoints evenly picked
    // from the recorded ones, the start point first and the last recorded last.
    static void ThinTrace(const std::vector<TracePointType> &recorded, const TracePointType &start,
                          std::vector<TracePointType> &list);
    static constexpr double MinStepFraction = 1e-9;

    // Drawing (VvProbesDraw.cpp): the active kind's marks, and the traces.
    void DrawProbes(int pass);
    void DrawTraces(int pass);
    void DrawTrace(int pass, int n);

    std::uint8_t ActiveProbeKind = ProbeNone;
    std::int32_t TraceIdCounter = 0;
    std::vector<PointProbeType> pointProbes;
    std::vector<TraceProbeType> traceProbes;
    std::vector<TraceValuesType> traceValues;  // of the frame in the layers
    std::vector<FrameProbeType> frameProbes;
    std::vector<LineProbeType> lineProbes;
    std::vector<DiagramProbeType> diagramProbes;

    std::uint16_t TraceWidth = 2;
    TColor TraceColor = 0;
    std::uint16_t TraceColorMode = 0;  // 0 fixed, 1 contrasting, 2 by speed
    std::uint16_t TraceContrast = 256;
    std::int32_t TraceArrowLength = 10;
    std::int32_t TraceArrowStep = 100;
    std::int32_t TraceArrowAngle = 15;
    bool TraceAllFrames = true;

    std::uint16_t selectedPointProbe = 0;
    std::uint16_t selectedTraceProbe = 0;
    std::uint16_t pointedTraceProbe = 0;
    std::uint16_t newTraceProbe = 0;
    std::uint8_t selectedTraceHalf = SideRight;
    std::uint16_t selectedFrameProbe = 0;
    std::uint16_t selectedLineProbe = 0;
    std::uint16_t selectedDiagramProbe = 0;
    std::uint16_t DefaultLinePoints = 10;
    bool FrameValuesDirty = false;
    std::uint16_t LinePlacing = 0;  // 1: the first end of a line probe is placed
    float lineStartX = 0, lineStartY = 0;
    std::uint8_t lineStartSide = SideRight;

  private:
    std::uint8_t CurrentSide() const { return mouseSide ? SideRight : SideLeft; }
    // Hit tolerance in model units; 0 when the picture has no scale yet.
    double Tolerance() const { return scale > 0 ? 8.0 / scale : 0; }
    void ClearProbeTables();  // every probe and trace, not the selection
    void ShiftXY(std::uint8_t side, int dx, int dy, float &x, float &y) const;
    // Row changes shared by the probe tables. All but selecting mark the view
    // modified when they change a row; adding selects the new row alone and
    // returns its number (0 when the table is full).
    template <class Probe>
    int AddProbeRow(std::vector<Probe> &table, Probe probe, std::uint16_t &selected);
    template <class Probe>
    bool DeleteProbeRow(std::vector<Probe> &table, int n, std::uint16_t &selected);
    template <class Probe>
    void ClearProbeRows(std::vector<Probe> &table, std::uint16_t &selected);
    template <class Probe>
    bool ShiftProbeRow(std::vector<Probe> &table, int n, int dx, int dy);
    template <class Probe>
    void SelectProbeRow(const std::vector<Probe> &table, int n, std::uint16_t &selected);
    void ReadWriteProbeSettings();
    void ReadWriteTraceValues();
    bool ActivePairNames(std::string &vx, std::string &vy) const;
    const TraceValuesType *TraceValuesOf(int n) const;
};

}  // namespace viewer
